// Lays out an article body from its paragraphs, images, keyword headings
// and ad blocks in one fixed order.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/random.h"
#include "records/article.h"

// What a layout needs besides its output, kept with its room for the next
// article laid out with it. One thread's layouts share one.
// Its draws pick the keyword headings: whoever lays out an article keys
// them for that article.
struct LayoutRoom {
  std::vector<bool> usedRelated;
  std::string keyword;
  RandomStream draws{unpredictableSeed()};
};

// The body of one article, with room of its own.
std::string renderSnippetContent(std::span<const std::string> descriptions,
                                 std::span<const Image> images,
                                 std::span<const std::string> relatedKW, std::string_view injectAds,
                                 std::string_view templateType);
// The same, appended to `out`, with the room of `room`.
void appendSnippetContent(std::string& out, std::span<const std::string> descriptions,
                          std::span<const Image> images, std::span<const std::string> relatedKW,
                          std::string_view injectAds, std::string_view templateType,
                          LayoutRoom& room);

// Picks the keyword of the next heading (never position 0) and records its
// position in usedRelated (indexed by position). Empty when fewer than two.
std::string pickRandomRelated(std::span<const std::string> relatedKW,
                              std::vector<bool>& usedRelated, RandomStream& draws);

// The position pickRandomRelated picks, recorded the same way; kNoRelated
// when there are fewer than two keywords.
inline constexpr size_t kNoRelated = static_cast<size_t>(-1);
size_t pickRelatedPosition(size_t count, std::vector<bool>& usedRelated, RandomStream& draws);
