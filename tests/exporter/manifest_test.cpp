// The manifest's own rules: which names a manifest may list, the content
// type of each kind of file, and a reader that refuses what it cannot
// trust and reads back what the writer wrote.
#include "exporter/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exporter/content_hash.h"

namespace {

// Apart from a short list of fixed names, a name passes by having a stem and ending in ".html".
// Spaces and non-ASCII bytes are allowed in the stem.
TEST(ManifestFormat, OnlyNamesTheProgramWritesInASiteFolderAreSiteFiles) {
  for (const char* name : {"a.html", "index.html", "sitemap.xml", "robots.txt", "ars.js",
                           "head1.js", "head2.js", "caf\xc3\xa9.html", "a b.html"}) {
    EXPECT_TRUE(isSiteFileName(name)) << name;
  }
  // Separators and colons of either system are refused wherever the tests run, since a listed name
  // must stay inside the site folder. ".html" fails for want of a stem, and "x.xml" shows that the
  // extension alone does not admit an XML file.
  for (const char* name :
       {"", ".", "..", ".html", "../a.html", "a/b.html", "a\\b.html", "/a.html", "C:a.html",
        "a.html:stream", "a.txt", "manifest.json", "other.js", "a.htm", "a\n.html", "x.xml"}) {
    EXPECT_FALSE(isSiteFileName(name)) << name;
  }
}

TEST(ManifestFormat, ContentTypesFollowTheExtension) {
  EXPECT_EQ(contentTypeFor("a.html"), "text/html; charset=utf-8");
  EXPECT_EQ(contentTypeFor("sitemap.xml"), "text/xml; charset=utf-8");
  EXPECT_EQ(contentTypeFor("robots.txt"), "text/plain; charset=utf-8");
  EXPECT_EQ(contentTypeFor("head1.js"), "text/javascript; charset=utf-8");
  // An unknown extension gives an empty type, not a default one.
  EXPECT_EQ(contentTypeFor("a.png"), "");
}

TEST(ManifestFormat, WhatIsWrittenReadsBackTheSame) {
  // The quote and the two-byte character make the writer escape or pass through text that the
  // reader must restore exactly.
  Manifest manifest{"1797553991677742188", "b\"1", "fo/ld\xc3\xa9", {}};
  // The time is above 2^53 and must survive as an integer: doubles of this size lie 256 apart, so
  // passing it through one would change its last digits.
  manifest.files.push_back({"a.html", 12, 1797553991677742188, digestOf("twelve bytes").hash,
                            "text/html; charset=utf-8"});
  // A negative time is valid and must read back, unlike a negative size, which the reader refuses.
  // The file is empty, yet it still carries a hash.
  manifest.files.push_back({"robots.txt", 0, -5, digestOf("").hash, "text/plain; charset=utf-8"});
  Result<Manifest> read = parseManifest(manifestJson(manifest));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->run, manifest.run);
  EXPECT_EQ(read->bucket, manifest.bucket);
  EXPECT_EQ(read->foldering, manifest.foldering);
  // Stops the test here on a wrong count, because the loop below indexes both lists.
  ASSERT_EQ(read->files.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read->files[i].path, manifest.files[i].path);
    EXPECT_EQ(read->files[i].size, manifest.files[i].size);
    EXPECT_EQ(read->files[i].modifiedNs, manifest.files[i].modifiedNs);
    EXPECT_EQ(read->files[i].hash, manifest.files[i].hash);
    EXPECT_EQ(read->files[i].type, manifest.files[i].type);
  }
}

TEST(ManifestFormat, TheReaderRefusesWhatItCannotTrust) {
  const std::string hash = digestOf("x").hash;
  // Wraps file entries in a header that is valid by itself, so a refusal comes from the entry
  // under test.
  const auto with = [&](const std::string& file) {
    return R"({"format": 1, "run": "1", "bucket": "b", "foldering": "f", "files": [)" + file + "]}";
  };
  const auto entry = [&](const std::string& path) {
    return R"({"path": ")" + path + R"(", "size": 1, "modified_ns": 2, "hash": ")" + hash +
           R"(", "type": "text/html"})";
  };
  // The unaltered entry must be accepted first; otherwise the cases below could be refused for a
  // reason they all share.
  ASSERT_TRUE(parseManifest(with(entry("a.html"))));
  struct Case {
    std::string json;
    std::string message;  // a part of the error
  };
  // Each message part ties a case to the check that should refuse it, so a refusal for another
  // reason still fails the test.
  const std::vector<Case> cases = {
      {"", "not JSON"},
      {"[]", "not a JSON object"},
      {with(entry("a.html")).substr(1), "not JSON"},
      {R"({"format": 2, "run": "1", "bucket": "b", "foldering": "f", "files": []})", "format 2"},
      {R"({"format": 1, "bucket": "b", "foldering": "f", "files": []})", "no \"run\""},
      {R"({"format": 1, "run": "1", "bucket": 7, "foldering": "f", "files": []})",
       "\"bucket\" is not a string"},
      {R"({"format": 1, "run": "1", "bucket": "b", "foldering": "f", "files": {}})", "not a list"},
      {with(entry("../a.html")), "no file this program writes"},
      {with(entry("sub/a.html")), "no file this program writes"},
      {with(entry("..\\\\a.html")), "no file this program writes"},
      {with(entry("C:a.html")), "no file this program writes"},
      {with(entry("a.html\\u0000.txt")), "no file this program writes"},
      {with(entry("a.html") + "," + entry("a.html")), "again"},
      {with(R"({"path": "a.html", "size": -1, "modified_ns": 2, "hash": ")" + hash +
            R"(", "type": ""})"),
       "negative"},
      {with(R"({"path": "a.html", "size": 1.5, "modified_ns": 2, "hash": ")" + hash +
            R"(", "type": ""})"),
       "not an integer"},
      {with(R"({"path": "a.html", "size": 1, "modified_ns": 2, "hash": "ABC", "type": ""})"),
       "not a content hash"},
      {with(R"({"path": "a.html", "size": 1, "modified_ns": 2, "type": ""})"), "no \"hash\""},
      // A number of many digits with a long exponent, which a precise
      // conversion of the JSON library reads out of bounds.
      {R"({"format": 440.000000000000000000000003e-0000000000000000000000000000000343})",
       "\"format\" is not an integer"},
      // Nesting far deeper than a thread's stack could follow by recursion.
      {R"({"format": 1, "run": )" + std::string(200000, '[') + std::string(200000, ']') + "}",
       "\"run\" is not a string"},
  };
  for (const Case& c : cases) {
    Result<Manifest> read = parseManifest(c.json);
    ASSERT_FALSE(read) << c.json;
    EXPECT_NE(read.error().message.find(c.message), std::string::npos) << c.json << "\n"
                                                                       << read.error().message;
  }
}

// Splits the text into 7 and 99,993 bytes. The digest is taken twice from one hasher, so reading
// it must not use up or reset the state.
TEST(ContentHash, PiecesHashAsTheWhole) {
  const std::string text(100000, 'q');
  ContentHasher hasher;
  hasher.add(std::string_view(text).substr(0, 7));
  hasher.add(std::string_view(text).substr(7));
  EXPECT_EQ(hasher.digest().hash, digestOf(text).hash);
  EXPECT_EQ(hasher.digest().size, 100000);
  EXPECT_TRUE(isContentHash(digestOf(text).hash));
  // One more of the same letter must change the hash.
  EXPECT_NE(digestOf(text).hash, digestOf(text + "q").hash);
}

}  // namespace
