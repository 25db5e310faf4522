// Generates the export benchmark's project folder: config.json, CREATE.csv,
// a realistic article template, inject files and a database of articles
// with 8 paragraphs of about 300 bytes, 6 images and 6 related keywords.
//
//   export_project_bench <folder> [articles] [split_size]
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each entry must start with a lower-case ASCII letter, because sentenceText capitalises by
// arithmetic. Entries must also stay free of quotes and backslashes, since main pastes them into
// JSON without escaping.
const char* kWords[] = {
    "garden",  "modern",   "cozy",    "wooden",   "minimal", "bright",  "kitchen",  "bedroom",
    "light",   "natural",  "stone",   "window",   "texture", "color",   "warm",     "space",
    "design",  "simple",   "elegant", "outdoor",  "plants",  "living",  "shelves",  "rustic",
    "linen",   "ceramic",  "brass",   "velvet",   "corner",  "morning", "reading",  "palette",
    "layered", "soft",     "balance", "accent",   "vintage", "classic", "patio",    "lantern",
    "terrace", "mosaic",   "cabinet", "pendant",  "storage", "hallway", "entrance", "fabric",
    "rattan",  "terracot", "sage",    "charcoal", "ivory",   "walnut",  "oak",      "marble"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// A small deterministic generator: the same project every time.
uint64_t g_state = 0x9E3779B97F4A7C15ull;
// A xorshift step: three shift-and-xor rounds on the shared state. The state must never be zero,
// because zero would map to itself and every later draw would be zero. Since all text draws from
// this one sequence, adding, removing or reordering a call changes everything generated after it.
uint64_t next() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 7;
  g_state ^= g_state << 17;
  return g_state;
}
const char* word() { return kWords[next() % kWordCount]; }

// Adds whole words until the text has at least minBytes. The last round starts at minBytes - 1 at
// most and adds up to 8 letters and 2 separator bytes, so a request for 290 gives 290 to 299
// bytes. minBytes must be above zero, as the two edits after the loop need a non-empty text.
std::string sentenceText(size_t minBytes) {
  std::string text;
  while (text.size() < minBytes) {
    text += word();
    text += (next() % 9 == 0) ? ". " : " ";
  }
  text[0] = char(text[0] - 'a' + 'A');
  // Every round ends with a space, so this replaces that space and the length stays the same.
  text.back() = '.';
  return text;
}

// Creates missing parent folders first, because an ofstream does not. The stream is a temporary,
// so the file is flushed and closed when the statement ends.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Accepts three codes because the calls succeed differently: open, exec and prepare return
// SQLITE_OK, while stepping an INSERT returns SQLITE_DONE. Anything else prints SQLite's message
// for db and ends the process with status 1.
void check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
  std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
  std::exit(1);
}

// About 3.5 KB of style sheet, as real page templates carry.
std::string styleSheet() {
  std::string css;
  const char* blocks[] = {"header", "nav",     "main",    "article", "aside",  "footer",
                          "figure", "content", "related", "meta",    "brand",  "button",
                          "card",   "grid",    "hero",    "tag",     "banner", "notice"};
  // Two rules for each of the 18 names. The article template uses several of them as classes, such
  // as header, brand and card.
  for (const char* block : blocks) {
    css += std::string(".") + block +
           " { margin: 0 auto; padding: 16px 24px; max-width: 1120px; color: #222; "
           "font-family: Georgia, 'Times New Roman', serif; line-height: 1.7; }\n";
    css += std::string(".") + block +
           " a:hover { color: #b5563c; text-decoration: underline; transition: color .2s; }\n";
  }
  return css;
}

// The raw string is closed and reopened around styleSheet(), so the CSS becomes literal template
// text. The page covers plain fields, a function call, with, if, and a range with named variables.
std::string articleTemplate() {
  return R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{{.Title}} | {{.SiteName}}</title>
<meta name="description" content="{{htmlEscape .Description}}">
<meta name="author" content="{{.AuthorName}}">
<link rel="canonical" href="{{.Canonical}}">
<meta property="og:type" content="article">
<meta property="og:title" content="{{htmlEscape .Title}}">
<meta property="og:description" content="{{htmlEscape .Description}}">
<meta property="og:url" content="{{.Canonical}}">
{{with .MainImage}}<meta property="og:image" content="{{.ImageURL}}">{{end}}
<script type="application/ld+json">{{.Schema}}</script>
{{.InjectHeader}}
<style>
)" + styleSheet() +
         R"(</style>
</head>
<body>
<header class="header"><div class="brand"><a href="index.html">{{.SiteName}}</a></div>
<nav class="nav"><a href="index.html">Home</a> <a href="index.html#latest">Latest</a> <a href="index.html#popular">Popular</a></nav></header>
<main class="main">
<article class="article">
<h1>{{.Title}}</h1>
<p class="meta">By {{.AuthorName}} &middot; <time datetime="{{.CreatedAt}}">{{.Date}}</time></p>
{{if .HasAIBlocks}}<div class="content">{{.ContentBody}}</div>{{end}}
</article>
{{if .HasRelated}}<aside class="related"><h2>More ideas</h2><ul>
{{range $i, $a := .RelatedArticles}}<li class="card"><a href="{{$a.Slug}}.html">{{$a.Title}}</a> <span class="tag">{{$a.Keyword}}</span></li>
{{end}}</ul></aside>{{end}}
</main>
<footer class="footer">{{.FooterInject}}<p>&copy; {{.SiteName}} &middot; {{.AuthorName}}</p></footer>
</body>
</html>
)";
}

// Inside the range the dot is the current article, so .Slug, .Title and .Keyword belong to that
// article, while .SiteName outside it belongs to the page.
std::string indexTemplate() {
  return R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>{{.SiteName}}</title>
<meta name="description" content="{{.Description}}"><link rel="canonical" href="{{.Canonical}}">
<script type="application/ld+json">{{.Schema}}</script>
{{.InjectHeader}}</head><body><h1>{{.SiteName}}</h1><ul>
{{range .Articles}}<li><a href="{{.Slug}}.html">{{.Title}}</a> <span>{{.Keyword}}</span></li>
{{end}}</ul>{{.InjectFooter}}</body></html>
)";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [articles] [split_size]\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const long articles = argc > 2 ? std::atol(argv[2]) : 100000;
  const long splitSize = argc > 3 ? std::atol(argv[3]) : 5000;
  // Rounds up, so a last, partly filled site still gets a row: 100000 articles at 5000 make 20
  // sites, 100001 make 21. splitSize is the divisor and must be positive.
  const long sites = (articles + splitSize - 1) / splitSize;
  // Deletes everything under the given folder, so it must be one that can be lost. This also
  // clears an earlier database, in which CREATE TABLE posts would fail.
  fs::remove_all(root);

  // split_size must be the same value that sites was computed from, or the number of rows in
  // CREATE.csv no longer fits the number of articles.
  writeFile(root / "config.json",
            "{\"split_size\":" + std::to_string(splitSize) +
                ",\"worker_count\":1,\"template\":\"\",\"export_folder\":\"export\","
                "\"data_folder\":\"data\",\"inject_folder\":\"inject\",\"export\":"
                "{\"generate_sitemap\":true,\"generate_index\":true},\"memory\":"
                "{\"batch_size\":1000}}\n");
  std::string csv = "bucket,foldering,name\n";
  // One row per site, numbered from 1: the first is "bench-bucket-1,site-1,Author 1".
  for (long i = 1; i <= sites; ++i) {
    csv += "bench-bucket-" + std::to_string(i) + ",site-" + std::to_string(i) + ",Author " +
           std::to_string(i) + "\n";
  }
  writeFile(root / "CREATE.csv", csv);
  writeFile(root / "templates" / "article.gohtml", articleTemplate());
  writeFile(root / "templates" / "index.gohtml", indexTemplate());
  writeFile(root / "inject" / "footer.php", "<div class=\"notice\">Thanks for reading.</div>");
  writeFile(root / "inject" / "adsinarticle.php",
            "<div class=\"banner\"><ins class=\"ad\" data-slot=\"1234567890\" "
            "data-format=\"auto\"></ins></div>");
  for (const char* script : {"ars.js", "head1.js", "head2.js"}) {
    writeFile(root / "inject" / script, std::string("/* ") + script + " */\n");
  }

  // SQLite creates the database file but not its folder.
  fs::create_directories(root / "data");
  sqlite3* db = nullptr;
  check(sqlite3_open((root / "data" / "articles.db").c_str(), &db), db, "open");
  check(sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE posts (id INTEGER PRIMARY KEY, keyword TEXT, slug TEXT, "
                     "images TEXT, ai_title TEXT, snippet TEXT, created_at DATETIME);"
                     "BEGIN;",
                     nullptr, nullptr, nullptr),
        db, "schema");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO posts VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                           nullptr),
        db, "prepare");
  for (long id = 1; id <= articles; ++id) {
    const std::string n = std::to_string(id);
    const std::string keyword = std::string(word()) + " " + word() + " ideas " + n;
    // The words repeat often, so the id at the end is what keeps each slug and keyword unique.
    const std::string slug = std::string(word()) + "-" + word() + "-ideas-" + n;
    std::string images = "[";
    for (int i = 0; i < 6; ++i) {
      if (i > 0) images += ",";
      // Plain appending gives valid JSON because the inserted text has only letters, digits,
      // spaces and full stops.
      images.append("{\"image_url\":\"https://images.example.com/").append(n).append("/");
      images.append(std::to_string(i)).append("-").append(word()).append(".jpg\",\"title\":\"");
      images.append(sentenceText(30)).append("\"}");
    }
    images += "]";
    std::string snippet = "{\"related_kw\":[";
    for (int i = 0; i < 6; ++i) {
      if (i > 0) snippet += ",";
      snippet.append("\"").append(word()).append(" ").append(word()).append(" ideas\"");
    }
    snippet += "],\"description\":[";
    // Eight sentences of 290 to 299 bytes each make up most of the row.
    for (int i = 0; i < 8; ++i) {
      if (i > 0) snippet += ",";
      snippet.append("\"").append(sentenceText(290)).append("\"");
    }
    snippet += "]}";
    const std::string title = sentenceText(40);
    char created[32];
    // Spreads the times over the year using only the id. The day stays within 1 to 28, so it
    // exists in every month. For id 1 this gives "2024-02-02 01:01:07".
    std::snprintf(created, sizeof created, "2024-%02ld-%02ld %02ld:%02ld:%02ld", id % 12 + 1,
                  id % 28 + 1, id % 24, id % 60, (id * 7) % 60);

    // Parameters count from 1 and follow the column order of posts. With SQLITE_TRANSIENT SQLite
    // copies each text, and -1 makes it read up to the terminating NUL.
    sqlite3_bind_int64(insert, 1, id);
    sqlite3_bind_text(insert, 2, keyword.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, slug.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, images.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, snippet.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 7, created, -1, SQLITE_TRANSIENT);
    check(sqlite3_step(insert), db, "insert");
    // A stepped statement must be reset before it can be bound again. Old bindings survive a
    // reset, but all seven are replaced in each round.
    sqlite3_reset(insert);
  }
  // Must come before sqlite3_close, which refuses to close a connection that still has unfinalized
  // statements.
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  std::printf("generated %ld articles for %ld sites in %s\n", articles, sites, root.c_str());
  return 0;
}
