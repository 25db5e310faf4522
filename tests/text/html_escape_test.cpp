#include "text/html_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(HtmlEscape, ReplacesFiveCharactersInOnePass) {
  const std::vector<Case> cases = {
      {"nothing to do", "nothing to do"},
      {"a & <b> \"c\"", "a &amp; &lt;b&gt; &#34;c&#34;"},
      {"it's", "it&#39;s"},
      {"&amp;", "&amp;amp;"},  // an entity in the input is escaped again
      {"&&", "&amp;&amp;"},
      {"<>", "&lt;&gt;"},
      {"\xC3\xA9\t\n/=`", "\xC3\xA9\t\n/=`"},
      {std::string("\0<", 2), std::string("\0&lt;", 5)},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(htmlEscape(c.input), c.expected) << c.input;
    // The test that spares a copy agrees with the escape itself.
    EXPECT_EQ(hasHtmlSpecial(c.input), c.expected != c.input) << c.input;
  }
}

TEST(HtmlEscape, FindsSpecialBytesAtEveryPositionOfLongText) {
  // Long text is scanned in blocks; a special byte must be found wherever it
  // sits, including the first and last byte of a block and of the text.
  const std::vector<Case> specials = {
      {"&", "&amp;"}, {"'", "&#39;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&#34;"}};
  for (size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 50u, 64u, 65u, 100u}) {
    for (size_t position = 0; position < length; ++position) {
      for (const Case& special : specials) {
        std::string input(length, 'x');
        input[position] = special.input[0];
        const std::string expected =
            std::string(position, 'x') + special.expected + std::string(length - position - 1, 'x');
        ASSERT_EQ(htmlEscape(input), expected) << length << " " << position;
        ASSERT_TRUE(hasHtmlSpecial(input)) << length << " " << position;
      }
    }
    // Bytes next to the special ones, and none of them, at every length.
    const std::string plain(length, '%');
    EXPECT_FALSE(hasHtmlSpecial(plain)) << length;
    EXPECT_FALSE(hasHtmlSpecial(std::string_view(plain).substr(1))) << length;
  }
  // After a hit the scan goes on from the next byte; the bytes it already
  // passed must not be found again, nor a second hit missed.
  for (size_t length : {17u, 33u, 40u, 70u}) {
    for (size_t first = 0; first < length; ++first) {
      for (size_t second = first + 1; second < length; ++second) {
        std::string input(length, 'x');
        input[first] = '<';
        input[second] = '&';
        std::string expected = std::string(first, 'x') + "&lt;" +
                               std::string(second - first - 1, 'x') + "&amp;" +
                               std::string(length - second - 1, 'x');
        ASSERT_EQ(htmlEscape(input), expected) << length << " " << first << " " << second;
      }
    }
  }
  const std::string dense(40, '<');
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "&lt;";
  EXPECT_EQ(htmlEscape(dense), expected);
}

TEST(HtmlEscape, AppendingKeepsWhatIsAlreadyThere) {
  std::string out = "<kept>";
  appendHtmlEscaped(out, "x<y");
  appendHtmlEscaped(out, "");
  appendHtmlEscaped(out, "'");
  EXPECT_EQ(out, "<kept>x&lt;y&#39;");
}

}  // namespace
