/*
 * Produces the HTML around paragraphs and images for a named page style. Two constant tables map a
 * style name to a paragraph wrapper and to a figure format, and appendFigure fills such a format
 * with an image's address and title. The append functions look the style up and write to the
 * caller's string, the render functions do the same into a new one, and styleMarkup returns both
 * lookups together. Names must match exactly, case included; an unknown one gets bare paragraphs
 * and the default figure.
 */
#include "template/styles.h"

#include <array>

#include "text/html_escape.h"

namespace {

struct ParagraphWrap {
  std::string_view style;
  std::string_view opening;
  std::string_view closing;
};

// Styles with a row in kFigureFormats but none here, such as "bento", leave their paragraphs
// unwrapped. The count must match the rows: a larger one would add blank rows that match an empty
// templateType.
constexpr std::array<ParagraphWrap, 3> kParagraphWraps = {{
    {"monochrome", "<div class=\"mb-6 leading-relaxed text-lg\">", "</div>"},
    {"high-contrast", "<div class=\"mb-8 leading-tight font-medium text-gray-800\">", "</div>"},
    {"cyberpunk", "<div class=\"mb-6 opacity-90 leading-relaxed\">", "</div>"},
}};

struct FigureFormat {
  std::string_view style;
  std::string_view format;  // three "%s": source, alternative text, caption
};

constexpr std::array<FigureFormat, 7> kFigureFormats = {{
    {"monochrome",
     "<figure class=\"my-12 p-1 bg-white\"><img src=\"%s\" alt=\"%s\" "
     "class=\"w-full\"><figcaption class=\"text-sm text-gray-400 mt-2 text-center "
     "italic\">%s</figcaption></figure>"},
    {"high-contrast",
     "<figure class=\"my-16 img-zoom\"><img src=\"%s\" alt=\"%s\" class=\"w-full "
     "h-auto\"><figcaption class=\"text-sm text-gray-500 mt-3 "
     "font-medium\">%s</figcaption></figure>"},
    {"glassmorphism",
     "<figure class=\"my-6\"><img src=\"%s\" alt=\"%s\" class=\"w-full rounded-2xl "
     "shadow-xl\"><figcaption class=\"text-sm text-white/60 mt-3 "
     "text-center\">%s</figcaption></figure>"},
    {"cyberpunk",
     "<figure class=\"my-8 relative\"><img src=\"%s\" alt=\"%s\" class=\"w-full grayscale "
     "hover:grayscale-0 transition-all duration-500 cyber-border\"><figcaption "
     "class=\"text-xs text-cyan-400/60 mt-2 font-mono\">%s</figcaption></figure>"},
    {"pinterest",
     "<figure><img src=\"%s\" style=\"width: 100%%; border-radius: 10px; margin: 20px 0;\" "
     "alt=\"%s\"><figcaption style=\"font-size:0.85rem; color:#666; "
     "text-align:center;\">%s</figcaption></figure>"},
    {"gallery",
     "<figure class=\"image-section\" style=\"margin: 30px 0;\"><img src=\"%s\" "
     "style=\"width: 100%%; border-radius: 12px;\" alt=\"%s\"><figcaption "
     "style=\"font-size:0.8rem; color:#888; margin-top:8px; "
     "text-align:center;\">%s</figcaption></figure>"},
    {"bento",
     "<figure class=\"my-4\"><img src=\"%s\" alt=\"%s\" class=\"w-full rounded-xl "
     "shadow-sm\"><figcaption class=\"text-sm text-gray-500 mt-2\">%s</figcaption></figure>"},
}};

constexpr std::string_view kDefaultFigureFormat =
    "<figure class=\"image-section\"><img src=\"%s\" class=\"section-image\" "
    "style=\"width:100%%; height:auto; border-radius:8px; margin: 20px 0;\" "
    "alt=\"%s\"><figcaption style=\"font-size:0.85rem; color:#666; "
    "margin-top:8px;\">%s</figcaption></figure>";

const ParagraphWrap* findParagraphWrap(std::string_view templateType) {
  for (const ParagraphWrap& wrap : kParagraphWraps) {
    if (wrap.style == templateType) return &wrap;
  }
  return nullptr;
}

std::string_view figureFormatFor(std::string_view templateType) {
  for (const FigureFormat& figure : kFigureFormats) {
    if (figure.style == templateType) return figure.format;
  }
  return kDefaultFigureFormat;
}

}  // namespace

// Each "%s" takes the next argument, escaped on the way in, and "%%" prints
// one percent sign. Runs without a percent sign are copied whole.
void appendFigure(std::string& out, std::string_view format, const Image& img) {
  // The order must follow the placeholders in the formats. The title serves twice, as alternative
  // text and as caption.
  const std::string_view arguments[3] = {img.ImageURL, img.Title, img.Title};
  size_t next = 0;
  size_t runStart = 0;
  // A percent sign that ends the format has no character after it, so the loop stops there and the
  // last append copies it as it is.
  for (size_t i = format.find('%'); i != std::string_view::npos && i + 1 < format.size();
       i = format.find('%', runStart)) {
    out.append(format.data() + runStart, i - runStart);
    if (format[i + 1] == 's' && next < 3) {
      appendHtmlEscaped(out, arguments[next++]);
    } else {
      out.push_back('%');
    }
    // Both characters of the pair are skipped, so the second sign of "%%" is not taken for a new
    // marker. For "100%%;" the loop appends "100", then one percent sign, and the next run starts
    // at the semicolon.
    runStart = i + 2;
  }
  out.append(format.data() + runStart, format.size() - runStart);
}

StyleMarkup styleMarkup(std::string_view templateType) {
  StyleMarkup markup;
  // Without a wrapper, the opening and closing keep the defaults of StyleMarkup.
  if (const ParagraphWrap* wrap = findParagraphWrap(templateType)) {
    markup.paragraphOpening = wrap->opening;
    markup.paragraphClosing = wrap->closing;
  }
  markup.figureFormat = figureFormatFor(templateType);
  return markup;
}

void appendParagraphHTML(std::string& out, std::string_view content,
                         std::string_view templateType) {
  const ParagraphWrap* wrap = findParagraphWrap(templateType);
  if (wrap == nullptr) {
    // The content goes in unescaped with or without a wrapper, so it must already be HTML; only
    // the image's strings are escaped in this code.
    out.append(content);
    return;
  }
  out.append(wrap->opening);
  out.append(content);
  out.append(wrap->closing);
}

void appendImageHTML(std::string& out, const Image& img, std::string_view templateType) {
  appendFigure(out, figureFormatFor(templateType), img);
}

std::string renderParagraphHTML(std::string_view content, std::string_view templateType) {
  std::string out;
  // The longest wrapper, that of "high-contrast", takes 58 bytes to open and 6 to close, so 64
  // covers every style without a second allocation.
  out.reserve(content.size() + 64);
  appendParagraphHTML(out, content, templateType);
  return out;
}

std::string renderImageHTML(const Image& img, std::string_view templateType) {
  std::string out;
  // Each format is shorter than 320 bytes, and the title counts twice because it is printed twice.
  // Escaping can lengthen the text beyond this estimate; the string then simply grows.
  out.reserve(320 + img.ImageURL.size() + 2 * img.Title.size());
  appendImageHTML(out, img, templateType);
  return out;
}
