// Keyword capitalisation, JSON escaping and white-space trimming.
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(Ucwords, CapitalisesEachWordAndCollapsesWhiteSpace) {
  const std::vector<Case> cases = {
      {"  garden  ideas\t2024 ", "Garden Ideas 2024"},
      {"iPhone cases", "IPhone Cases"},
      {"mIXED CaSe", "MIXED CaSe"},                // later letters are never lowered
      {"\xC3\xA9lan vital", "\xC3\x89lan Vital"},  // élan -> Élan
      {"\xC3\xBC"
       "ber alles",
       "\xC3\x9C"
       "ber Alles"},  // über -> Über
      {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"},
      {"\xC7\x86"
       "emal",
       "\xC7\x84"
       "emal"},  // U+01C6 maps simply to U+01C4
      {"\xC3\x9F"
       "x",
       "\xC3\x9F"
       "x"},                                 // ß has no one-character upper case
      {"\xEF\xAC\x81sh", "\xEF\xAC\x81sh"},  // the ligature U+FB01 neither
      {"\xE1\xBE\xB3"
       "x",
       "\xE1\xBE\xBC"
       "x"},  // U+1FB3 -> U+1FBC, one character
      {"2024 top-10 ideas", "2024 Top-10 Ideas"},
      {"a", "A"},
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"\xC2\xA0\xE3\x80\x80", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Ucwords(c.input), c.expected) << c.input;
}

TEST(Ucwords, SplitsAtEveryWhiteSpaceCharacterAndNothingElse) {
  const std::vector<std::string> whiteSpace = {
      "\t",           "\n",           "\v",
      "\f",           "\r",           " ",
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
      "\xE2\x80\x80", "\xE2\x80\x85", "\xE2\x80\x8A",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
      "\xE2\x81\x9F", "\xE3\x80\x80",
  };
  for (const std::string& separator : whiteSpace) {
    EXPECT_EQ(Ucwords("ab" + separator + "cd" + separator + separator), "Ab Cd") << separator;
  }
  // Neighbours of the list that are not White_Space: U+0086, U+00A1,
  // U+180E, U+200B (zero width space), U+2027, U+202A, U+205E, U+3001.
  const std::vector<std::string> notWhiteSpace = {
      "\xC2\x86",     "\xC2\xA1",     "\xE1\xA0\x8E", "\xE2\x80\x8B",
      "\xE2\x80\xA7", "\xE2\x80\xAA", "\xE2\x81\x9E", "\xE3\x80\x81",
  };
  for (const std::string& joiner : notWhiteSpace) {
    EXPECT_EQ(Ucwords("ab" + joiner + "cd"), "Ab" + joiner + "cd") << joiner;
  }
}

TEST(Ucwords, PassesInvalidUtf8ThroughUnchanged) {
  const std::vector<Case> cases = {
      {"\xFF"
       "abc",
       "\xFF"
       "abc"},  // an invalid first byte is not mapped
      {"\xFF abc", "\xFF Abc"},
      {"\x80"
       "a b",
       "\x80"
       "a B"},                             // a lone continuation byte
      {"ab\xC2", "Ab\xC2"},                // truncated at the end
      {"ab\xE2\x80 cd", "Ab\xE2\x80 Cd"},  // a truncated white-space character is not one
      {"\xC0\xA0x", "\xC0\xA0x"},          // an overlong space is not white space
      {"\xED\xA0\x80"
       "a",
       "\xED\xA0\x80"
       "a"},                        // an encoded surrogate
      {"\xE2\xC2\xA0x", "\xE2 X"},  // a bad lead byte before a real U+00A0
  };
  for (const Case& c : cases) EXPECT_EQ(Ucwords(c.input), c.expected) << c.input;
}

TEST(EscapeJSON, ShortEscapesForTheFiveAndUnicodeEscapesForScriptHazards) {
  const std::vector<Case> cases = {
      {"plain text", "plain text"},
      {"a\\nb", "a\\\\nb"},  // a backslash and n, as two characters
      {"a\nb", "a\\nb"},     // a real line feed
      {"say \"hi\"", "say \\\"hi\\\""},
      {"\\\"", "\\\\\\\""},  // inserted backslashes are not doubled again
      {"a\rb\tc", "a\\rb\\tc"},
      {"\f\b\x01\x1f", "\\u000c\\u0008\\u0001\\u001f"},  // other control characters
      {"</script> & /", "\\u003c/script\\u003e \\u0026 /"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x80\xA8\xE2\x80\xA9", "\xC3\xA9t\xC3\xA9 \\u2028\\u2029"},
      {"\xE2\x80\xA7\xE2\x80\xAA\xE2\x80", "\xE2\x80\xA7\xE2\x80\xAA\xE2\x80"},  // neighbours
      {"\x7f", "\x7f"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeJSON(c.input), c.expected) << c.input;
}

TEST(EscapeJSON, FindsEveryHazardWhereverItSitsInLongText) {
  // Long text is passed a block at a time: a byte to escape must be found at
  // every place, also a line separator whose three bytes span two blocks.
  const std::vector<Case> hazards = {{"\"", "\\\""},
                                     {"\\", "\\\\"},
                                     {"\n", "\\n"},
                                     {"\x01", "\\u0001"},
                                     {"<", "\\u003c"},
                                     {"&", "\\u0026"},
                                     {"\xE2\x80\xA8", "\\u2028"},
                                     {"\xE2\x80\xA7", "\xE2\x80\xA7"}};
  for (size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 48u}) {
    for (size_t position = 0; position < length; ++position) {
      for (const Case& hazard : hazards) {
        std::string input(length, 'x');
        input.replace(position, 1, hazard.input);
        const std::string expected =
            std::string(position, 'x') + hazard.expected + std::string(length - position - 1, 'x');
        ASSERT_EQ(escapeJSON(input), expected) << length << " " << position << " " << hazard.input;
      }
    }
    EXPECT_EQ(escapeJSON(std::string(length, '\x7f')), std::string(length, '\x7f'));
  }
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::vector<Case> cases = {
      {"  text  ", "text"},
      {"\xE3\x80\x80\xC2\xA0 a b \xE2\x80\xA9\xC2\x85\t", "a b"},
      {"\xE2\x80\x8B"
       "a\xE2\x80\x8B",
       "\xE2\x80\x8B"
       "a\xE2\x80\x8B"},           // U+200B stays
      {"a\xE2\x80", "a\xE2\x80"},  // a truncated character is not white space
      {" \xA0", "\xA0"},           // nor is a lone continuation byte
      {" \t\xE2\x80\x80 ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trimWhiteSpace(c.input), c.expected) << c.input;
}

}  // namespace
