// Paragraph wrappers and figures of each style name.
#include "site/styles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParagraphCase {
  std::string style;
  std::string expected;
};

// Three styles put a div round the paragraph; for the other names in the table, known or not, the
// text must come back unchanged. There is no error for an unknown style, so a misspelt name shows
// up just as a missing wrapper.
TEST(RenderParagraphHTML, WrapsOnlyForThreeStyles) {
  // The text is finished HTML with an ampersand already escaped. It must come through as it
  // stands, because escaping it a second time would show the entity itself to the reader.
  const std::string content = "<p>a &amp; b</p>";
  const std::vector<ParagraphCase> cases = {
      {"monochrome", "<div class=\"mb-6 leading-relaxed text-lg\"><p>a &amp; b</p></div>"},
      {"high-contrast",
       "<div class=\"mb-8 leading-tight font-medium text-gray-800\"><p>a &amp; b</p></div>"},
      {"cyberpunk", "<div class=\"mb-6 opacity-90 leading-relaxed\"><p>a &amp; b</p></div>"},
      {"modern", content},
      {"glassmorphism", content},
      {"pinterest", content},
      {"gallery", content},
      {"bento", content},
      {"Cyberpunk", content},   // names are compared exactly
      {"cyberpunk ", content},  // a trailing space makes another name
      {"", content},
  };
  for (const ParagraphCase& c : cases) {
    // The rows share this one line, so the style is printed to tell which of them failed.
    EXPECT_EQ(renderParagraphHTML(content, c.style), c.expected) << c.style;
  }
}

// A style with the whole figure it must give, compared byte for byte, so even the order of the
// attributes counts.
struct FigureCase {
  std::string style;
  std::string expected;  // for the image {"SRC", "ALT"}
};

// The figure for modern and also the fallback for names that have no figure of their own, the
// empty one included. SRC and ALT stand where the image's two values go; ALT appears twice, as the
// alt text and as the caption.
const std::string kDefaultFigure =
    "<figure class=\"image-section\"><img src=\"SRC\" class=\"section-image\" "
    "style=\"width:100%; height:auto; border-radius:8px; margin: 20px 0;\" alt=\"ALT\">"
    "<figcaption style=\"font-size:0.85rem; color:#666; margin-top:8px;\">ALT</figcaption>"
    "</figure>";

// Seven styles have a figure of their own, more than have a paragraph wrapper: glassmorphism,
// pinterest, gallery and bento change figures but leave paragraphs alone. Case and trailing spaces
// matter here as well, so a near miss falls back to the default figure.
TEST(RenderImageHTML, PrintsTheFigureOfEachStyle) {
  const std::vector<FigureCase> cases = {
      {"monochrome",
       "<figure class=\"my-12 p-1 bg-white\"><img src=\"SRC\" alt=\"ALT\" class=\"w-full\">"
       "<figcaption class=\"text-sm text-gray-400 mt-2 text-center italic\">ALT</figcaption>"
       "</figure>"},
      {"high-contrast",
       "<figure class=\"my-16 img-zoom\"><img src=\"SRC\" alt=\"ALT\" class=\"w-full h-auto\">"
       "<figcaption class=\"text-sm text-gray-500 mt-3 font-medium\">ALT</figcaption></figure>"},
      {"glassmorphism",
       "<figure class=\"my-6\"><img src=\"SRC\" alt=\"ALT\" class=\"w-full rounded-2xl "
       "shadow-xl\"><figcaption class=\"text-sm text-white/60 mt-3 text-center\">ALT"
       "</figcaption></figure>"},
      {"cyberpunk",
       "<figure class=\"my-8 relative\"><img src=\"SRC\" alt=\"ALT\" class=\"w-full grayscale "
       "hover:grayscale-0 transition-all duration-500 cyber-border\"><figcaption "
       "class=\"text-xs text-cyan-400/60 mt-2 font-mono\">ALT</figcaption></figure>"},
      {"pinterest",
       "<figure><img src=\"SRC\" style=\"width: 100%; border-radius: 10px; margin: 20px 0;\" "
       "alt=\"ALT\"><figcaption style=\"font-size:0.85rem; color:#666; text-align:center;\">"
       "ALT</figcaption></figure>"},
      {"gallery",
       "<figure class=\"image-section\" style=\"margin: 30px 0;\"><img src=\"SRC\" "
       "style=\"width: 100%; border-radius: 12px;\" alt=\"ALT\"><figcaption "
       "style=\"font-size:0.8rem; color:#888; margin-top:8px; text-align:center;\">ALT"
       "</figcaption></figure>"},
      {"bento",
       "<figure class=\"my-4\"><img src=\"SRC\" alt=\"ALT\" class=\"w-full rounded-xl "
       "shadow-sm\"><figcaption class=\"text-sm text-gray-500 mt-2\">ALT</figcaption></figure>"},
      {"modern", kDefaultFigure},
      {"Cyberpunk", kDefaultFigure},
      {"cyberpunk ", kDefaultFigure},
      {"", kDefaultFigure},
  };
  const Image image{"SRC", "ALT"};
  for (const FigureCase& c : cases) {
    const std::string figure = renderImageHTML(image, c.style);
    EXPECT_EQ(figure, c.expected) << c.style;
    // Several figures contain a literal percent sign, as in width:100%. A doubled one in the page
    // would mean that a format string's escape was copied out without being resolved.
    EXPECT_EQ(figure.find("%%"), std::string::npos) << c.style;
    // The buffer starts with a character of its own, so the check below fails if appendImageHTML
    // overwrites what is there instead of adding to it. It also holds both entry points to the
    // same bytes.
    std::string appended = "x";
    appendImageHTML(appended, image, c.style);
    EXPECT_EQ(appended, "x" + c.expected) << c.style;
  }
}

// The title goes into an attribute and into the caption, and must be escaped in both places: a
// bare quote would end the alt attribute early. In the address the ampersand is escaped while the
// other characters stay as they are.
TEST(RenderImageHTML, EscapesSourceAltAndCaption) {
  const std::string figure =
      renderImageHTML({"https://a.example/i.jpg?w=1&h=2", "The \"best\" <one>"}, "bento");
  EXPECT_EQ(figure,
            "<figure class=\"my-4\"><img src=\"https://a.example/i.jpg?w=1&amp;h=2\" "
            "alt=\"The &#34;best&#34; &lt;one&gt;\" class=\"w-full rounded-xl shadow-sm\">"
            "<figcaption class=\"text-sm text-gray-500 mt-2\">The &#34;best&#34; &lt;one&gt;"
            "</figcaption></figure>");
}

// If the values were ever used as part of a format string, %s would be replaced and %% would
// shrink to a single sign. Both must reach the page exactly as given.
TEST(RenderImageHTML, PercentSignsInTheValuesAreNotFormatDirectives) {
  const std::string figure = renderImageHTML({"a%sb%%c", "50%s"}, "modern");
  EXPECT_EQ(figure,
            "<figure class=\"image-section\"><img src=\"a%sb%%c\" class=\"section-image\" "
            "style=\"width:100%; height:auto; border-radius:8px; margin: 20px 0;\" alt=\"50%s\">"
            "<figcaption style=\"font-size:0.85rem; color:#666; margin-top:8px;\">50%s"
            "</figcaption></figure>");
}

// Empty values leave empty attributes and an empty caption; neither the img nor the figcaption is
// dropped.
TEST(RenderImageHTML, EmptyImageStillGivesACompleteFigure) {
  EXPECT_EQ(renderImageHTML({}, "monochrome"),
            "<figure class=\"my-12 p-1 bg-white\"><img src=\"\" alt=\"\" class=\"w-full\">"
            "<figcaption class=\"text-sm text-gray-400 mt-2 text-center italic\"></figcaption>"
            "</figure>");
}

}  // namespace
