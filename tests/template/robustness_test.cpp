// No template text may crash or hang the program: every bad input gives a
// load error or a render error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/page_records.h"
#include "template/executor.h"
#include "template/parser.h"
#include "template/template_set.h"

namespace {

using testing_support::Page;
using tmpl::TemplateSet;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Outcome {
  bool parsed = false;
  bool rendered = false;
  std::string text;  // the page, or the error
};

Outcome runText(const std::string& text, const Page& page) {
  Outcome o;
  TemplateSet set(testing_support::pageFunctions());
  Status parsed = tmpl::parseTemplateText(set, "t.gohtml", text);
  if (!parsed) {
    o.text = parsed.error().message;
    return o;
  }
  o.parsed = true;
  auto out = tmpl::executeToString(set, "t.gohtml", testing_support::valueOf(page));
  o.rendered = out.has_value();
  o.text = out ? *out : out.error().message;
  return o;
}

TEST(TemplateLimits, DeepNestingIsALoadError) {
  const int n = tmpl::kMaxParseDepth + 1;
  const std::string cases[] = {
      repeat("{{if true}}", n) + "x" + repeat("{{end}}", n),
      repeat("{{range .Photos}}", n) + repeat("{{end}}", n),
      "{{" + repeat("(", n) + "1" + repeat(")", n) + "}}",
      repeat("{{block \"b\" .}}", n) + repeat("{{end}}", n),
      "{{if 1}}" + repeat("{{else if 1}}", n) + "{{end}}",
      repeat("{{if true}}", 100000),  // unbalanced as well as deep
  };
  Page page;
  for (const std::string& text : cases) {
    Outcome o = runText(text, page);
    EXPECT_FALSE(o.parsed);
    EXPECT_NE(o.text.find("exceeded maximum nesting depth"), std::string::npos) << o.text;
  }
  // Just inside the limit still works.
  const int ok = tmpl::kMaxParseDepth;
  Outcome o = runText(repeat("{{if true}}", ok) + "x" + repeat("{{end}}", ok), page);
  EXPECT_TRUE(o.rendered) << o.text;
  EXPECT_EQ(o.text, "x");
}

TEST(TemplateLimits, RecursionThroughDeeplyNestedBodiesIsARenderError) {
  // Each call nests 150 controls and calls itself: the depth limit counts
  // both, so the C++ stack stays bounded.
  std::string body = repeat("{{if true}}", 150) + "{{template \"r\" .}}" + repeat("{{end}}", 150);
  Outcome o = runText("{{define \"r\"}}" + body + "{{end}}{{template \"r\" .}}", Page{});
  EXPECT_TRUE(o.parsed) << o.text;
  EXPECT_FALSE(o.rendered);
  EXPECT_NE(o.text.find("exceeded maximum"), std::string::npos) << o.text;
}

TEST(TemplateLimits, WorkThatFansOutStops) {
  Page page;
  page.photos.resize(5);
  // 5^11 rounds of loops nested eleven deep.
  Outcome o = runText(repeat("{{range $.Photos}}", 11) + "x" + repeat("{{end}}", 11), page);
  EXPECT_FALSE(o.rendered);
  EXPECT_NE(o.text.find("exceeded"), std::string::npos) << o.text;
}

TEST(TemplateLimits, TextMadeByFunctionsInALoopIsBounded) {
  // Each round makes 1 MB of text, the widest a verb may be, that nothing
  // prints; kept until the run ends, 78125 rounds would need 78 GB.
  Page page;
  page.photos.resize(5);
  Outcome o = runText(
      repeat("{{range $.Photos}}", 7) + "{{$x := printf \"%01000000d\" 1}}" + repeat("{{end}}", 7),
      page);
  EXPECT_TRUE(o.parsed) << o.text;
  EXPECT_FALSE(o.rendered);
  EXPECT_NE(o.text.find("text produced by functions exceeds 256 MiB"), std::string::npos)
      << o.text.substr(0, 200);
}

TEST(TemplateLimits, OnePrintfOfManyWideVerbsIsBounded) {
  // 2000 verbs of the widest width, all on one operand, would make 2 GB in
  // one call: the call stops once it has more than a run may produce, and
  // the run fails.
  Outcome o = runText("{{$x := printf \"" + repeat("%[1]1000000d", 2000) + "\" 1}}", Page{});
  EXPECT_TRUE(o.parsed) << o.text;
  EXPECT_FALSE(o.rendered);
  EXPECT_NE(o.text.find("text produced by functions exceeds 256 MiB"), std::string::npos)
      << o.text.substr(0, 200);
}

TEST(TemplateLimits, HugeLiteralsParse) {
  std::string big(5 << 20, 'a');
  Page page;
  Outcome s = runText("{{\"" + big + "\"}}", page);
  ASSERT_TRUE(s.rendered) << s.text.substr(0, 200);
  EXPECT_EQ(s.text.size(), big.size());
  Outcome raw = runText("{{`" + big + "`}}", page);
  EXPECT_TRUE(raw.rendered);
  Outcome number = runText("{{" + std::string(100000, '9') + "}}", page);
  EXPECT_FALSE(number.parsed);
  Outcome name = runText("{{." + std::string(100000, 'F') + "}}", page);
  EXPECT_TRUE(name.parsed);
  EXPECT_FALSE(name.rendered);
}

TEST(TemplateLimits, TruncatedTemplatesFailCleanly) {
  // Every prefix of a template that uses most of the language either
  // parses or fails with a message; none crashes.
  const std::string full =
      "{{define \"d\"}}{{.}}{{end}}a {{- /* c */ -}} b{{$x := 1}}{{$x = add $x 2}}"
      "{{if and .HasLinks (gt (len .Photos) 0)}}{{range $i, $e := drop .Photos 1}}{{$i}}"
      "{{if eq $i 2}}{{break}}{{end}}{{continue}}{{end}}{{else if .Title}}{{printf \"%q\" "
      ".Title}}{{else}}{{with .Cover}}{{.URL}}{{end}}{{end}}{{block \"b\" `raw`}}"
      "{{template \"d\" .}}{{end}}{{'x'}}{{0x1F}}{{1.5e3}}{{nil | print}}";
  Page page;
  page.photos.resize(3);
  page.hasLinks = true;
  Outcome whole = runText(full, page);
  EXPECT_TRUE(whole.parsed) << whole.text;
  for (size_t n = 0; n < full.size(); ++n) {
    Outcome o = runText(full.substr(0, n), page);
    if (!o.parsed) {
      EXPECT_EQ(o.text.rfind("t.gohtml:", 0), 0u) << "prefix " << n << ": " << o.text;
    }
  }
}

TEST(TemplateLimits, RandomTextNeverCrashes) {
  // Random mixes of the language's pieces, including unbalanced ends and
  // invalid UTF-8.
  const std::vector<std::string> pieces = {
      "{{",       "}}",     "{{- ",         " -}}",     "if",
      "else",     "end",    "range",        "with",     "define",
      "template", "block",  "break",        "continue", " ",
      ".",        ".Title", ".Photos",      ".Cover",   ".URL",
      "$",        "$x",     ":=",           "=",        "|",
      "(",        ")",      "\"s\"",        "`r`",      "'c'",
      "1",        "-2",     "0x1F",         "1e3",      "nil",
      "true",     "and",    "or",           "not",      "len",
      "index",    "printf", "\"%d %s %v\"", "eq",       "lt",
      "drop",     "add",    "html",         "js",       "urlquery",
      "call",     "print",  "/*",           "*/",       "\xff",
      "\xc3",     ",",      "text\n"};
  std::mt19937 random(12345);
  Page page;
  page.photos.resize(3);
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int length = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    Outcome o = runText(text, page);
    parsed += o.parsed;
    if (!o.parsed || !o.rendered) {
      EXPECT_FALSE(o.text.empty()) << text;
    }
  }
  EXPECT_GT(parsed, 0);
}

}  // namespace
