/*
 * Writes paragraph and figure HTML from constant tables keyed by style name. Figure formats are
 * cut into pieces at compile time, so printing one is a walk over its pieces. The two tables are
 * searched separately: a style missing from the first leaves paragraphs bare, and one missing from
 * the second gets the default figure. Paragraph content is copied unescaped, while a figure's URL
 * and title are escaped here. The append functions do the work; the render functions give them a
 * string of their own.
 */
#include "site/styles.h"

#include <array>

#include "text/html_escape.h"

namespace {

struct ParagraphWrap {
  std::string_view style;
  std::string_view opening;
  std::string_view closing;
};

// A style may have a figure format and no entry here: "pinterest" and "bento" print their
// paragraphs without a wrapper.
constexpr std::array<ParagraphWrap, 3> kParagraphWraps = {{
    {"monochrome", "<div class=\"mb-6 leading-relaxed text-lg\">", "</div>"},
    {"high-contrast", "<div class=\"mb-8 leading-tight font-medium text-gray-800\">", "</div>"},
    {"cyberpunk", "<div class=\"mb-6 opacity-90 leading-relaxed\">", "</div>"},
}};

// Cuts a format the way it prints: each "%s" takes the next of the three
// arguments, "%%" and any other "%" with a byte after it print one percent
// sign (that byte is dropped), and everything else is copied.
constexpr FigureMarkup cutFigureFormat(std::string_view format) {
  FigureMarkup markup;
  auto add = [&](FigureMarkup::Piece piece) {
    // More pieces than the markup holds do not compile.
    if (markup.count == markup.pieces.size()) throw "figure format cut into too many pieces";
    markup.pieces[markup.count++] = piece;
    // Argument pieces carry empty text, so they add nothing to the sum.
    markup.literalSize += piece.text.size();
  };
  // Skips empty runs, so a format that begins or ends with an argument spends no piece on nothing.
  auto addRun = [&](std::string_view run) {
    if (!run.empty()) add({run, -1});
  };
  int next = 0;
  size_t runStart = 0;
  // A '%' that is the last byte ends the loop and is copied with the final run: "50%" comes out as
  // "50%".
  for (size_t i = format.find('%'); i != std::string_view::npos && i + 1 < format.size();
       i = format.find('%', runStart)) {
    // Once three arguments are placed, a further "%s" takes the other branch and prints a bare
    // percent sign.
    if (format[i + 1] == 's' && next < 3) {
      addRun(format.substr(runStart, i - runStart));
      add({std::string_view(), next++});
    } else {
      // A piece views one unbroken stretch of the format, so dropping a byte ends the run:
      // "100%%;" becomes the two pieces "100%" and ";".
      addRun(format.substr(runStart, i + 1 - runStart));  // up to and with the '%'
    }
    // Steps over both bytes, so the second '%' of a pair is not taken for the start of another.
    runStart = i + 2;
  }
  addRun(format.substr(runStart));
  return markup;
}

struct FigureFormat {
  std::string_view style;
  FigureMarkup markup;
};

// The monochrome format cuts into 7 pieces, three arguments between four runs; the "%%" in
// "pinterest" splits one run more and makes 8, within the 16 that fit.
constexpr std::array<FigureFormat, 7> kFigureFormats = {{
    {"monochrome",
     cutFigureFormat("<figure class=\"my-12 p-1 bg-white\"><img src=\"%s\" alt=\"%s\" "
                     "class=\"w-full\"><figcaption class=\"text-sm text-gray-400 mt-2 text-center "
                     "italic\">%s</figcaption></figure>")},
    {"high-contrast",
     cutFigureFormat("<figure class=\"my-16 img-zoom\"><img src=\"%s\" alt=\"%s\" class=\"w-full "
                     "h-auto\"><figcaption class=\"text-sm text-gray-500 mt-3 "
                     "font-medium\">%s</figcaption></figure>")},
    {"glassmorphism",
     cutFigureFormat("<figure class=\"my-6\"><img src=\"%s\" alt=\"%s\" class=\"w-full rounded-2xl "
                     "shadow-xl\"><figcaption class=\"text-sm text-white/60 mt-3 "
                     "text-center\">%s</figcaption></figure>")},
    {"cyberpunk",
     cutFigureFormat(
         "<figure class=\"my-8 relative\"><img src=\"%s\" alt=\"%s\" class=\"w-full grayscale "
         "hover:grayscale-0 transition-all duration-500 cyber-border\"><figcaption "
         "class=\"text-xs text-cyan-400/60 mt-2 font-mono\">%s</figcaption></figure>")},
    {"pinterest",
     cutFigureFormat(
         "<figure><img src=\"%s\" style=\"width: 100%%; border-radius: 10px; margin: 20px 0;\" "
         "alt=\"%s\"><figcaption style=\"font-size:0.85rem; color:#666; "
         "text-align:center;\">%s</figcaption></figure>")},
    {"gallery",
     cutFigureFormat("<figure class=\"image-section\" style=\"margin: 30px 0;\"><img src=\"%s\" "
                     "style=\"width: 100%%; border-radius: 12px;\" alt=\"%s\"><figcaption "
                     "style=\"font-size:0.8rem; color:#888; margin-top:8px; "
                     "text-align:center;\">%s</figcaption></figure>")},
    {"bento",
     cutFigureFormat(
         "<figure class=\"my-4\"><img src=\"%s\" alt=\"%s\" class=\"w-full rounded-xl "
         "shadow-sm\"><figcaption class=\"text-sm text-gray-500 mt-2\">%s</figcaption></figure>")},
}};

constexpr FigureMarkup kDefaultFigure = cutFigureFormat(
    "<figure class=\"image-section\"><img src=\"%s\" class=\"section-image\" "
    "style=\"width:100%%; height:auto; border-radius:8px; margin: 20px 0;\" "
    "alt=\"%s\"><figcaption style=\"font-size:0.85rem; color:#666; "
    "margin-top:8px;\">%s</figcaption></figure>");

// Gives null for a style without a wrapper. A match points into the constant table and stays valid
// for the whole program.
const ParagraphWrap* findParagraphWrap(std::string_view templateType) {
  for (const ParagraphWrap& wrap : kParagraphWraps) {
    if (wrap.style == templateType) return &wrap;
  }
  return nullptr;
}

// Returns a reference to static data on both paths, which is why styleMarkup may keep its address.
const FigureMarkup& figureFor(std::string_view templateType) {
  for (const FigureFormat& figure : kFigureFormats) {
    if (figure.style == templateType) return figure.markup;
  }
  return kDefaultFigure;
}

}  // namespace

void appendFigure(std::string& out, const FigureMarkup& figure, const Image& img) {
  // The order must match the numbers in Piece::argument. The title stands in twice, as alternative
  // text and as caption.
  const std::string_view arguments[3] = {img.ImageURL, img.Title, img.Title};
  for (size_t i = 0; i < figure.count; ++i) {
    const FigureMarkup::Piece& piece = figure.pieces[i];
    if (piece.argument < 0) {
      out.append(piece.text);
    } else {
      appendHtmlEscaped(out, arguments[piece.argument]);
    }
  }
}

// Does both searches at once, so that a body with many paragraphs need not repeat them. The figure
// pointer is set for any name, while the paragraph views stay empty when there is no wrapper.
StyleMarkup styleMarkup(std::string_view templateType) {
  StyleMarkup markup;
  if (const ParagraphWrap* wrap = findParagraphWrap(templateType)) {
    markup.paragraphOpening = wrap->opening;
    markup.paragraphClosing = wrap->closing;
  }
  markup.figure = &figureFor(templateType);
  return markup;
}

void appendParagraphHTML(std::string& out, std::string_view content,
                         std::string_view templateType) {
  const ParagraphWrap* wrap = findParagraphWrap(templateType);
  if (wrap == nullptr) {
    out.append(content);
    return;
  }
  out.append(wrap->opening);
  out.append(content);
  out.append(wrap->closing);
}

void appendImageHTML(std::string& out, const Image& img, std::string_view templateType) {
  appendFigure(out, figureFor(templateType), img);
}

std::string renderParagraphHTML(std::string_view content, std::string_view templateType) {
  std::string out;
  // The longest wrapper, that of "high-contrast", takes 58 + 6 = 64 bytes, so the result fits
  // without growing.
  out.reserve(content.size() + 64);
  appendParagraphHTML(out, content, templateType);
  return out;
}

std::string renderImageHTML(const Image& img, std::string_view templateType) {
  std::string out;
  // An estimate, with the title counted twice as it is printed twice: a URL of 40 bytes and a
  // title of 10 reserve 380. Escapes can exceed it, and then the string grows.
  out.reserve(320 + img.ImageURL.size() + 2 * img.Title.size());
  appendImageHTML(out, img, templateType);
  return out;
}
