/*
 * Builds an article body by running a fixed script of steps over paragraphs, images, keyword
 * headings and ad blocks. A ContentWriter holds a read position for the paragraphs and one for the
 * images; a step whose source is used up writes nothing, so short articles go through the same
 * script as long ones. Headings are drawn at random through pickRelatedPosition, which marks what
 * it has used in the caller's room. That room is reused from one article to the next, and each new
 * writer clears the marks.
 */
#include "site/content_layout.h"

#include <algorithm>
#include <utility>

#include "base/random.h"
#include "site/styles.h"
#include "text/html_escape.h"
#include "text/text.h"

namespace {

// The state of one layout: nothing in it is shared with another thread, so
// several articles can be laid out at once on different threads. The body
// is appended to the caller's string.
class ContentWriter {
 public:
  ContentWriter(std::string& out, std::span<const std::string> descriptions,
                std::span<const Image> images, std::span<const std::string> relatedKW,
                std::string_view injectAds, std::string_view templateType, LayoutRoom& room)
      : descriptions_(descriptions),
        images_(images),
        relatedKW_(relatedKW),
        injectAds_(injectAds),
        markup_(styleMarkup(templateType)),
        result_(out),
        usedRelated_(room.usedRelated),
        keyword_(room.keyword),
        draws_(room.draws) {
    // Counted on top of the present size, because the body is appended to whatever the caller's
    // string already holds.
    result_.reserve(result_.size() + estimatedSize());
    // Marks left by the previous article would otherwise keep its positions out of this one's
    // draw. Clearing keeps the vector's storage.
    usedRelated_.clear();
  }

  void writeAd() { result_.append(injectAds_); }

  void writeParagraph() {
    if (dIdx_ >= descriptions_.size()) return;
    // The index moves on before the blank test, which is also what lets the closing loop over the
    // remaining paragraphs end.
    const std::string_view text = trimWhiteSpace(descriptions_[dIdx_++]);
    // A blank paragraph uses up its step without output.
    if (text.empty()) return;
    result_.append(markup_.paragraphOpening);
    result_.append("<p>");
    appendHtmlEscaped(result_, text);
    result_.append("</p>");
    result_.append(markup_.paragraphClosing);
  }

  void writeImage() {
    if (iIdx_ >= images_.size()) return;
    appendFigure(result_, *markup_.figure, images_[iIdx_++]);
  }

  void writeRelatedHeading() {
    const size_t position = pickRelatedPosition(relatedKW_.size(), usedRelated_, draws_);
    if (position == kNoRelated) return;
    // The string belongs to the shared room and still holds the previous heading, while
    // appendUcwords adds to its end.
    keyword_.clear();
    appendUcwords(keyword_, relatedKW_[position]);
    // The position stays marked as used even though no heading is written.
    if (keyword_.empty()) return;
    result_.append("<h2>");
    appendHtmlEscaped(result_, keyword_);
    result_.append("</h2>");
  }

  bool imagesRemain() const { return iIdx_ < images_.size(); }
  bool paragraphsRemain() const { return dIdx_ < descriptions_.size(); }

 private:
  // Room for every piece with a little slack for escaping, so the body is
  // usually built without a single reallocation.
  size_t estimatedSize() const {
    // One for each of the six writeAd steps in appendSnippetContent; a change in their number
    // belongs here too.
    size_t size = 6 * injectAds_.size();
    // The 7 is the length of "<p>" plus "</p>".
    const size_t paragraphMarkup =
        markup_.paragraphOpening.size() + markup_.paragraphClosing.size() + 7;
    for (const std::string& paragraph : descriptions_) size += paragraph.size() + paragraphMarkup;
    for (const Image& image : images_) {
      size += markup_.figure->literalSize + image.ImageURL.size() + 2 * image.Title.size();
    }
    size_t longestKeyword = 0;
    for (const std::string& keyword : relatedKW_) {
      longestKeyword = std::max(longestKeyword, keyword.size());
    }
    // Which keywords will be drawn is not known yet, so each of the three headings is counted at
    // the longest one, plus 9 for "<h2>" and "</h2>". With fewer than two keywords no heading is
    // written.
    if (relatedKW_.size() >= 2) size += 3 * (longestKeyword + 9);
    // A sixteenth more: 1600 bytes become 1700.
    return size + size / 16;
  }

  // The spans and views borrow the caller's data, which has to outlive the writer.
  std::span<const std::string> descriptions_;
  std::span<const Image> images_;
  std::span<const std::string> relatedKW_;
  std::string_view injectAds_;
  StyleMarkup markup_;
  std::string& result_;
  size_t dIdx_ = 0;
  size_t iIdx_ = 0;
  std::vector<bool>& usedRelated_;
  std::string& keyword_;  // a heading's keyword
  RandomStream& draws_;
};

}  // namespace

std::string renderSnippetContent(std::span<const std::string> descriptions,
                                 std::span<const Image> images,
                                 std::span<const std::string> relatedKW, std::string_view injectAds,
                                 std::string_view templateType) {
  std::string body;
  // A new room seeds its draws unpredictably, so two calls with the same input can differ in their
  // headings.
  LayoutRoom room;
  appendSnippetContent(body, descriptions, images, relatedKW, injectAds, templateType, room);
  return body;
}

void appendSnippetContent(std::string& out, std::span<const std::string> descriptions,
                          std::span<const Image> images, std::span<const std::string> relatedKW,
                          std::string_view injectAds, std::string_view templateType,
                          LayoutRoom& room) {
  // The fixed order of every body; only the keywords of the headings vary.
  ContentWriter w(out, descriptions, images, relatedKW, injectAds, templateType, room);
  // The numbered steps take up to eight paragraphs and five images. With ten paragraphs and seven
  // images, the last two images follow paragraph 8, and paragraphs 9 and 10 come after them,
  // before the closing ad.
  w.writeAd();                                      // 1
  w.writeParagraph();                               // 2
  w.writeParagraph();                               // 3
  w.writeImage();                                   // 4
  w.writeAd();                                      // 5
  w.writeRelatedHeading();                          // 6
  w.writeParagraph();                               // 7
  w.writeParagraph();                               // 8
  w.writeAd();                                      // 9
  w.writeImage();                                   // 10
  w.writeImage();                                   // 11
  w.writeRelatedHeading();                          // 12
  w.writeAd();                                      // 13
  w.writeParagraph();                               // 14
  w.writeImage();                                   // 15
  w.writeImage();                                   // 16
  w.writeParagraph();                               // 17
  w.writeRelatedHeading();                          // 18
  w.writeAd();                                      // 19
  w.writeParagraph();                               // 20
  w.writeParagraph();                               // 21
  while (w.imagesRemain()) w.writeImage();          // 22
  while (w.paragraphsRemain()) w.writeParagraph();  // 23
  w.writeAd();                                      // 24
}

// Goes through the same pick as the writer's headings, so it uses up a draw and marks the position
// in the same way.
std::string pickRandomRelated(std::span<const std::string> relatedKW,
                              std::vector<bool>& usedRelated, RandomStream& draws) {
  const size_t position = pickRelatedPosition(relatedKW.size(), usedRelated, draws);
  if (position == kNoRelated) return {};
  return Ucwords(relatedKW[position]);
}

size_t pickRelatedPosition(size_t count, std::vector<bool>& usedRelated, RandomStream& draws) {
  if (count < 2) return kNoRelated;
  // Only grows the vector and leaves existing marks alone, so a caller starting a new article must
  // clear it first.
  if (usedRelated.size() < count) usedRelated.resize(count, false);

  size_t unused = 0;
  // Starts at 1 because position 0 is never picked; its mark is not looked at.
  for (size_t position = 1; position < count; ++position) {
    if (!usedRelated[position]) ++unused;
  }

  size_t chosen = 0;
  if (unused == 0) {
    // Everything after position 0 has been used: all of it is a candidate
    // again, and stays so for the rest of the article.
    chosen = 1 + static_cast<size_t>(draws.below(count - 1));
  } else {
    // The k-th unused position in ascending order.
    size_t k = static_cast<size_t>(draws.below(unused));
    // With five keywords, position 2 used and k = 1, position 1 lowers k to 0, position 2 is
    // passed over and position 3 is chosen.
    for (size_t position = 1; position < count; ++position) {
      if (usedRelated[position]) continue;
      if (k-- == 0) {
        chosen = position;
        break;
      }
    }
  }
  usedRelated[chosen] = true;
  return chosen;
}
