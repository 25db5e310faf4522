// The order of an article body and the random choice of its headings.
#include "site/content_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "site/styles.h"

namespace {

const std::string kAd = "<ins data-ad=\"1\">&nbsp;<b></ins>";

struct Article {
  std::vector<std::string> paragraphs;
  std::vector<Image> images;
  std::vector<std::string> keywords;
  std::string ad;
};

// Paragraphs "p1".."pN"; the positions listed in `blank` hold only white
// space. Every other paragraph carries white space that must be trimmed.
std::vector<std::string> paragraphs(int count, std::set<int> blank = {}) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) {
    out.push_back(blank.count(i) ? " \t\xE3\x80\x80\xC2\xA0 "
                                 : "\xE2\x80\x83 p" + std::to_string(i) + "\n");
  }
  return out;
}

std::vector<Image> images(int count) {
  std::vector<Image> out;
  for (int i = 1; i <= count; ++i) {
    out.push_back({"https://img.example/" + std::to_string(i) + ".jpg", "i" + std::to_string(i)});
  }
  return out;
}

std::vector<std::string> keywords(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back("kw" + std::to_string(i));
  return out;
}

// Reads a body back into its pieces: "A" for the ad block, "pN" and "iN"
// for paragraphs and figures, "H" for a heading (whose text goes to
// `headings`). Fails the test on anything it cannot account for.
std::string decode(const std::string& body, const Article& article, const std::string& style,
                   std::vector<std::string>* headings = nullptr) {
  std::map<std::string, std::string> pieces;
  if (!article.ad.empty()) pieces[article.ad] = "A";
  for (size_t i = 0; i < article.paragraphs.size(); ++i) {
    const std::string name = "p" + std::to_string(i + 1);
    pieces[renderParagraphHTML("<p>" + name + "</p>", style)] = name;
  }
  for (const Image& image : article.images) pieces[renderImageHTML(image, style)] = image.Title;

  std::string sequence;
  size_t pos = 0;
  while (pos < body.size()) {
    std::string symbol;
    if (body.compare(pos, 4, "<h2>") == 0) {
      const size_t end = body.find("</h2>", pos);
      if (end == std::string::npos) break;
      if (headings) headings->push_back(body.substr(pos + 4, end - pos - 4));
      symbol = "H";
      pos = end + 5;
    } else {
      for (const auto& [text, name] : pieces) {
        if (body.compare(pos, text.size(), text) == 0) {
          symbol = name;
          pos += text.size();
          break;
        }
      }
    }
    if (symbol.empty()) {
      ADD_FAILURE() << "unexpected text at " << pos << ": " << body.substr(pos, 60);
      break;
    }
    if (!sequence.empty()) sequence += ' ';
    sequence += symbol;
  }
  return sequence;
}

// Lays the article out with `room`, as a site run lays out one article
// after another with its thread's room: what one article leaves in the
// room must not show in the next.
std::string layout(const Article& article, const std::string& style, LayoutRoom& room,
                   std::vector<std::string>* headings = nullptr) {
  std::string body;
  appendSnippetContent(body, article.paragraphs, article.images, article.keywords, article.ad,
                       style, room);
  return decode(body, article, style, headings);
}

struct LayoutCase {
  std::string name;
  Article article;
  std::string expected;
};

TEST(RenderSnippetContent, PlacesPiecesInTheFixedOrder) {
  const std::vector<LayoutCase> cases = {
      {"ten paragraphs, seven images",
       {paragraphs(10), images(7), keywords(4), kAd},
       "A p1 p2 i1 A H p3 p4 A i2 i3 H A p5 i4 i5 p6 H A p7 p8 i6 i7 p9 p10 A"},
      {"twelve paragraphs, one image",
       {paragraphs(12), images(1), keywords(4), kAd},
       "A p1 p2 i1 A H p3 p4 A H A p5 p6 H A p7 p8 p9 p10 p11 p12 A"},
      {"images only", {{}, images(3), keywords(4), kAd}, "A i1 A H A i2 i3 H A H A A"},
      {"blank second paragraph uses up its step",
       {paragraphs(5, {2}), images(1), keywords(4), kAd},
       "A p1 i1 A H p3 p4 A H A p5 H A A"},
      {"blank paragraphs among the remaining ones",
       {paragraphs(11, {9, 11}), images(6), keywords(4), kAd},
       "A p1 p2 i1 A H p3 p4 A i2 i3 H A p5 i4 i5 p6 H A p7 p8 i6 p10 A"},
      {"no ad block", {paragraphs(3), images(2), keywords(3), ""}, "p1 p2 i1 H p3 i2 H H"},
      {"only an ad block", {{}, {}, {}, kAd}, "A A A A A A"},
      {"one keyword gives no heading", {paragraphs(2), {}, keywords(1), ""}, "p1 p2"},
      {"nothing at all", {{}, {}, {}, ""}, ""},
  };
  // One room for all of them, in turn.
  LayoutRoom room;
  for (const std::string style : {"modern", "monochrome", "cyberpunk", "pinterest"}) {
    for (const LayoutCase& c : cases) {
      EXPECT_EQ(layout(c.article, style, room), c.expected) << c.name << " / " << style;
    }
  }
}

TEST(RenderSnippetContent, EscapesParagraphsAndHeadingsButNeverTheAdBlock) {
  const std::vector<std::string> paragraphs = {" 1 < 2 & \"3\" "};
  const std::vector<std::string> keywords = {"first", "fish & chips"};
  const std::string ad = "<script>a && b</script>";
  const std::string body = renderSnippetContent(paragraphs, {}, keywords, ad, "modern");
  const std::string heading = "<h2>Fish &amp; Chips</h2>";
  EXPECT_EQ(body, ad + "<p>1 &lt; 2 &amp; &#34;3&#34;</p>" + ad + heading + ad + heading + ad +
                      heading + ad + ad);
}

TEST(RenderSnippetContent, TwoKeywordsRepeatTheSecondThreeTimes) {
  const Article article{{}, {}, {"never shown", "garden  ideas"}, ""};
  // Laid out after an article with more and longer keywords in the same
  // room: nothing of that article's picks or headings remains.
  const Article longer{{}, {}, {"a", std::string(300, 'x'), "the third keyword", "d"}, ""};
  LayoutRoom room;
  layout(longer, "modern", room);
  std::vector<std::string> headings;
  EXPECT_EQ(layout(article, "modern", room, &headings), "H H H");
  EXPECT_EQ(headings, std::vector<std::string>(3, "Garden Ideas"));
}

TEST(RenderSnippetContent, FourKeywordsGiveEachLaterOneOnceInEveryOrder) {
  const Article article{{}, {}, {"kw0", "kw1", "kw2", "kw3"}, ""};
  std::set<std::vector<std::string>> orders;
  // 600 bodies in one room: the chance that one of the six orders never
  // shows is about 6 * (5/6)^600, far below anything observable. Keywords
  // used by one body are free again for the next.
  LayoutRoom room;
  for (int run = 0; run < 600; ++run) {
    std::vector<std::string> headings;
    ASSERT_EQ(layout(article, "modern", room, &headings), "H H H");
    std::vector<std::string> sorted = headings;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<std::string>{"Kw1", "Kw2", "Kw3"}));
    orders.insert(headings);
  }
  EXPECT_EQ(orders.size(), 6u);
}

TEST(RenderSnippetContent, BlankKeywordIsUsedUpWithoutAHeading) {
  const Article article{{}, {}, {"kw0", " \xC2\xA0", "kw2"}, ""};
  LayoutRoom room;
  for (int run = 0; run < 50; ++run) {
    std::vector<std::string> headings;
    const std::string sequence = layout(article, "modern", room, &headings);
    // The first two picks take both later keywords; the third picks again.
    ASSERT_TRUE(sequence == "H" || sequence == "H H") << sequence;
    for (const std::string& heading : headings) ASSERT_EQ(heading, "Kw2");
  }
}

TEST(RenderSnippetContent, SameInputsDifferOnlyInHeadings) {
  const Article article{paragraphs(9), images(7), keywords(12), kAd};
  LayoutRoom room;
  const std::string first = layout(article, "gallery", room);
  for (int run = 0; run < 20; ++run) EXPECT_EQ(layout(article, "gallery", room), first);
}

// Pearson's statistic of observed counts against equal expectations.
double chiSquare(const std::vector<int>& counts) {
  double total = 0;
  for (int count : counts) total += count;
  const double expected = total / counts.size();
  double statistic = 0;
  for (int count : counts) statistic += (count - expected) * (count - expected) / expected;
  return statistic;
}

TEST(PickRandomRelated, FewerThanTwoKeywordsGiveNothing) {
  RandomStream draws(unpredictableSeed());
  std::vector<bool> used;
  EXPECT_EQ(pickRandomRelated({}, used, draws), "");
  const std::vector<std::string> one = {"only"};
  EXPECT_EQ(pickRandomRelated(one, used, draws), "");
  EXPECT_TRUE(std::find(used.begin(), used.end(), true) == used.end());
}

TEST(PickRandomRelated, DrawsUniformlyAmongUnusedPositionsAfterTheFirst) {
  RandomStream draws(unpredictableSeed());
  const std::vector<std::string> kws = {"zero", "one", "two", "three", "four", "five"};
  const std::map<std::string, int> bin = {{"One", 0}, {"Three", 1}, {"Five", 2}};
  std::vector<int> counts(3, 0);
  constexpr int kDraws = 30000;
  for (int draw = 0; draw < kDraws; ++draw) {
    std::vector<bool> used = {false, false, true, false, true, false};
    const std::string picked = pickRandomRelated(kws, used, draws);
    ASSERT_TRUE(bin.count(picked)) << picked;
    ++counts[bin.at(picked)];
    // The pick is recorded and nothing else changes.
    std::vector<bool> expected = {false, false, true, false, true, false};
    expected[picked == "One" ? 1 : picked == "Three" ? 3 : 5] = true;
    ASSERT_EQ(used, expected);
  }
  // Two degrees of freedom: 60 is exceeded by chance with odds near 1e-13,
  // while a pick that favours or skips a candidate lands far above it.
  EXPECT_LT(chiSquare(counts), 60.0) << counts[0] << " " << counts[1] << " " << counts[2];
}

TEST(PickRandomRelated, TheSameKeyGivesTheSameHeadingsAndAnotherKeyOthers) {
  const std::vector<std::string> kws = {"zero", "one", "two", "three", "four", "five", "six"};
  const auto headings = [&](uint64_t key) {
    RandomStream draws(key);
    std::vector<bool> used;
    std::string all;
    for (int i = 0; i < 6; ++i) all += pickRandomRelated(kws, used, draws) + " ";
    return all;
  };
  EXPECT_EQ(headings(7), headings(7));
  int differing = 0;
  for (uint64_t key = 8; key < 18; ++key) differing += headings(key) != headings(7) ? 1 : 0;
  // 6! orders of six headings: ten other keys all matching would be chance
  // of about 1e-28.
  EXPECT_GT(differing, 0);
}

TEST(PickRandomRelated, OnceAllAreUsedEveryLaterPositionIsACandidateAgain) {
  RandomStream draws(unpredictableSeed());
  const std::vector<std::string> kws = {"zero", "one", "two", "three"};
  std::vector<int> counts(3, 0);
  for (int draw = 0; draw < 30000; ++draw) {
    std::vector<bool> used = {false, true, true, true};
    const std::string picked = pickRandomRelated(kws, used, draws);
    ASSERT_NE(picked, "Zero");
    ++counts[picked == "One" ? 0 : picked == "Two" ? 1 : 2];
    ASSERT_EQ(used, (std::vector<bool>{false, true, true, true}));
  }
  EXPECT_LT(chiSquare(counts), 60.0) << counts[0] << " " << counts[1] << " " << counts[2];
}

}  // namespace
