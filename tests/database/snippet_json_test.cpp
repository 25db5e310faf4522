/*
 * Runs the JSON decoders for image lists and snippets over valid, odd and broken documents. The
 * two parameterized tests decode into lists already full of stale entries, so a result is right
 * only if the old content is gone, after success and failure alike. The reuse test then carries
 * one list through a series of documents and compares it with a fresh one at each step. The last
 * test moves a special byte through strings of growing length to exercise the search for a
 * string's end.
 */
#include "database/snippet_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Cases with decodes false expect an empty list, since a failed decode must also clear what the
// list held before.
struct ImagesCase {
  std::string json;
  bool decodes;
  std::vector<Image> images;  // url and title of each
};

class DecodeImagesTest : public testing::TestWithParam<ImagesCase> {};

// Lists are filled in place, so that reused ones keep their room; none of
// an earlier document may show through, even where it held more.
std::vector<Image> staleImages() { return std::vector<Image>(12, Image{"stale url", "stale"}); }
// Twelve entries are more than any case expects, so each decode has to shrink the lists as well as
// overwrite them.
SnippetData staleSnippet() {
  return SnippetData{Strings(12, "stale keyword"), Strings(12, "stale paragraph")};
}

TEST_P(DecodeImagesTest, DecodesOrLeavesNothing) {
  const ImagesCase& c = GetParam();
  std::vector<Image> images = staleImages();
  EXPECT_EQ(decodeImages(c.json, images), c.decodes);
  // Stops the test on a mismatch, because the loop below indexes both lists by the same position.
  ASSERT_EQ(images.size(), c.images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(images[i].ImageURL, c.images[i].ImageURL) << i;
    EXPECT_EQ(images[i].Title, c.images[i].Title) << i;
  }
}

// Ignored values are still checked for syntax: 01, 1. and 1.5.3 under "size" each fail the whole
// document. A null element counts as an image with empty fields, and a null field clears an
// earlier duplicate, so "u" followed by null gives "". The case with length 20 is a valid document
// of 19 characters plus one NUL, which is refused as trailing data.
INSTANTIATE_TEST_SUITE_P(
    Documents, DecodeImagesTest,
    testing::Values(ImagesCase{R"([{"image_url":"u1","title":"t1"},{"title":"t2"}])",
                               true,
                               {{"u1", "t1"}, {"", "t2"}}},
                    ImagesCase{" \n[ ]\t", true, {}}, ImagesCase{"null", true, {}},
                    // Keys: exact match first, else without regard to case; unknown keys
                    // are skipped whatever they hold; the later duplicate wins.
                    ImagesCase{R"([{"IMAGE_URL":"a","Image_Url":"b"}])", true, {{"b", ""}}},
                    ImagesCase{R"([{"Title":"folded","title":"exact"}])", true, {{"", "exact"}}},
                    ImagesCase{
                        R"([{"width":640,"meta":{"a":[1,{"b":null}],"c":true},"title":"t"}])",
                        true,
                        {{"", "t"}}},
                    ImagesCase{R"([{"image_url":"u","image_url":null}])", true, {{"", ""}}},
                    ImagesCase{R"([null,{"image_url":null}])", true, {{"", ""}, {"", ""}}},
                    ImagesCase{R"([{"title":"caf\u00e9 \ud83d\ude00 \"q\""}])",
                               true,
                               {{"", "caf\xC3\xA9 \xF0\x9F\x98\x80 \"q\""}}},
                    // A valid number too large for a double, under an ignored key.
                    ImagesCase{R"([{"size":1e400,"n":123456789012345678901234567890,"title":"t"}])",
                               true,
                               {{"", "t"}}},
                    // Invalid UTF-8 is passed on as it is.
                    ImagesCase{"[{\"title\":\"\xFF\xFE\"}]", true, {{"", "\xFF\xFE"}}},
                    // Failures: nothing decoded before the fault survives.
                    ImagesCase{R"([{"image_url":"u1"},{"image_url":5}])", false, {}},
                    ImagesCase{R"([{"image_url":"u1"},"x"])", false, {}},
                    ImagesCase{R"([{"title":["t"]}])", false, {}},
                    ImagesCase{R"({"image_url":"u"})", false, {}},
                    ImagesCase{R"([{"image_url":"u"}] x)", false, {}},
                    ImagesCase{R"([{"image_url":"u"}][])", false, {}},
                    ImagesCase{R"([{"image_url":"u"},])", false, {}},
                    ImagesCase{std::string("[{\"image_url\":\"u\"}]\0", 20), false, {}},
                    ImagesCase{"\xEF\xBB\xBF[]", false, {}}, ImagesCase{"", false, {}},
                    ImagesCase{"   ", false, {}}, ImagesCase{"not json", false, {}},
                    ImagesCase{"[{\"title\":\"line\nbreak\"}]", false, {}},
                    ImagesCase{R"([{"size":01,"title":"t"}])", false, {}},
                    ImagesCase{R"([{"size":1.,"title":"t"}])", false, {}},
                    ImagesCase{R"([{"size":1.5.3,"title":"t"}])", false, {}}));

struct SnippetCase {
  std::string json;
  bool decodes;
  Strings relatedKW;
  Strings description;
};

class DecodeSnippetTest : public testing::TestWithParam<SnippetCase> {};

// The lists are compared even when decoding fails; those cases expect both to be empty, including
// a list that was read correctly before the fault.
TEST_P(DecodeSnippetTest, DecodesOrLeavesNothing) {
  const SnippetCase& c = GetParam();
  SnippetData snippet = staleSnippet();
  EXPECT_EQ(decodeSnippet(c.json, snippet), c.decodes);
  EXPECT_EQ(snippet.RelatedKW, c.relatedKW);
  EXPECT_EQ(snippet.Description, c.description);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DecodeSnippetTest,
    testing::Values(
        SnippetCase{R"({"related_kw":["a","b"],"description":["p1","p2"]})",
                    true,
                    {"a", "b"},
                    {"p1", "p2"}},
        SnippetCase{R"({"description":[""]})", true, {}, {""}},
        SnippetCase{R"({"description":[null,"p",null]})", true, {}, {"", "p", ""}},
        SnippetCase{R"({"related_kw":null,"description":null})", true, {}, {}},
        SnippetCase{"null", true, {}, {}}, SnippetCase{"{}", true, {}, {}},
        SnippetCase{R"({"Description":["folded"],"RELATED_KW":["k"]})", true, {"k"}, {"folded"}},
        SnippetCase{R"({"description":["first"],"description":["second","third"]})",
                    true,
                    {},
                    {"second", "third"}},
        SnippetCase{R"({"description":["p"],"description":null})", true, {}, {}},
        SnippetCase{R"({"title":"x","tags":[1,[2,{"d":3}]],"description":["p"]})", true, {}, {"p"}},
        // Escapes decode; an unpaired surrogate decodes as U+FFFD.
        SnippetCase{R"({"description":["a\tb\u0000c\/"]})", true, {}, {std::string("a\tb\0c/", 6)}},
        SnippetCase{R"({"description":["cut \ud83d","\udc00 low","\\ud83d"]})",
                    true,
                    {},
                    {"cut \xEF\xBF\xBD", "\xEF\xBF\xBD low", "\\ud83d"}},
        // Deep nesting under an ignored key is walked, not recursed.
        SnippetCase{R"({"x":)" + std::string(100000, '[') + std::string(100000, ']') +
                        R"(,"description":["p"]})",
                    true,
                    {},
                    {"p"}},
        // Any fault empties both lists.
        SnippetCase{R"({"related_kw":[1],"description":["p"]})", false, {}, {}},
        SnippetCase{R"({"description":["p"],"related_kw":"k"})", false, {}, {}},
        SnippetCase{R"({"description":[["p"]]})", false, {}, {}},
        SnippetCase{R"({"description":{"0":"p"}})", false, {}, {}},
        SnippetCase{R"(["p"])", false, {}, {}}, SnippetCase{R"("p")", false, {}, {}},
        SnippetCase{R"({"description":["p"]} {})", false, {}, {}},
        SnippetCase{R"({"description":["p"])", false, {}, {}},
        SnippetCase{R"({"description":["p\x"]})", false, {}, {}},
        SnippetCase{R"({"description":["cut \ud83d"]}})", false, {}, {}},
        SnippetCase{R"({'description':['p']})", false, {}, {}},
        SnippetCase{"\t\n\r", false, {}, {}}));

// The order of the documents matters, as each must erase a trace of the one before. The second has
// no "related_kw", so a, b and c must vanish although their key never appears. The third fills
// that list twice and must end with y and z. The fourth fails after reading "k", and the fifth
// must then succeed with empty lists.
TEST(DecodeReuseTest, AListFilledAgainEqualsAFreshOne) {
  // One list decoded document after document, as the stream reuses it.
  const std::string documents[] = {
      R"({"related_kw":["a","b","c"],"description":["p1","p2","p3","p4"]})",
      R"({"description":["only"]})",
      R"({"related_kw":["x"],"description":["q1","q2"],"related_kw":["y","z"]})",
      R"({"related_kw":["k"],"description":[1]})",
      "null",
      R"({"related_kw":[null,"long keyword"],"description":[null]})",
  };
  SnippetData reused = staleSnippet();
  for (const std::string& json : documents) {
    // Built anew for each document, so it has no history to leak. The test checks only that both
    // agree; the right values themselves are fixed by the case tables above.
    SnippetData fresh;
    EXPECT_EQ(decodeSnippet(json, reused), decodeSnippet(json, fresh)) << json;
    EXPECT_EQ(reused.RelatedKW, fresh.RelatedKW) << json;
    EXPECT_EQ(reused.Description, fresh.Description) << json;
  }
  const std::string imageDocuments[] = {
      R"([{"image_url":"u1","title":"t1"},{"image_url":"u2"},{"title":"t3"}])",
      R"([{"title":"only title"}])",
      R"([null,{"image_url":"u"}])",
      R"([{"image_url":"u"},{"image_url":5}])",
      "[]",
  };
  // The list goes from 12 entries to 3, 1, 2 and then 0. When it grows from 1 to 2, its first
  // element is null in the JSON and must come out blank, not as "only title".
  std::vector<Image> images = staleImages();
  for (const std::string& json : imageDocuments) {
    std::vector<Image> fresh;
    EXPECT_EQ(decodeImages(json, images), decodeImages(json, fresh)) << json;
    ASSERT_EQ(images.size(), fresh.size()) << json;
    for (size_t i = 0; i < images.size(); ++i) {
      EXPECT_EQ(images[i].ImageURL, fresh[i].ImageURL) << json << " " << i;
      EXPECT_EQ(images[i].Title, fresh[i].Title) << json << " " << i;
    }
  }
}

}  // namespace

namespace {

// For each length from 0 to 100, a plain string is decoded first, and then each position in turn
// holds an escape and a raw control character. That makes 5050 positions, two documents for each.
TEST(DecodeLongStringsTest, ASpecialByteIsFoundAtEveryPosition) {
  // Strings are searched for their end many bytes at a time; an escape, a
  // raw control character or the closing quote may sit at any offset of a
  // block, or in the bytes after the last whole block.
  for (size_t length = 0; length <= 100; ++length) {
    const std::string plain(length, 'a');
    SnippetData snippet;
    ASSERT_TRUE(decodeSnippet(R"({"description":[")" + plain + R"("]})", snippet)) << length;
    // At length 0 the expected list still has one entry, an empty string, and is not an empty
    // list.
    EXPECT_EQ(snippet.Description, Strings{plain}) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string escaped = plain;
      // Two characters, a backslash and an n, take the place of one. With length 3 and position 1
      // the JSON holds a\na, four characters, which decode to three again with a newline in the
      // middle.
      escaped.replace(at, 1, "\\n");
      ASSERT_TRUE(decodeSnippet(R"({"description":[")" + escaped + R"("]})", snippet));
      std::string expected = plain;
      expected[at] = '\n';
      EXPECT_EQ(snippet.Description, Strings{expected}) << length << " " << at;

      std::string raw = plain;
      // 0x1F is the highest control character that JSON forbids unescaped inside a string; the
      // next byte, 0x20, is the ordinary space. A search that compares against the wrong limit
      // would let it through.
      raw[at] = '\x1f';
      // The failure leaves nothing behind for the next round, which decodes into the same snippet
      // and must succeed again.
      EXPECT_FALSE(decodeSnippet(R"({"description":[")" + raw + R"("]})", snippet))
          << length << " " << at;
    }
  }
}

}  // namespace
