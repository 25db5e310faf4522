// Lays out an article body from its paragraphs, images, keyword headings
// and ad blocks in one fixed order.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/article.h"

std::string renderSnippetContent(std::span<const std::string> descriptions,
                                 std::span<const Image> images,
                                 std::span<const std::string> relatedKW, std::string_view injectAds,
                                 std::string_view templateType);
// The same, appended to `out`.
void appendSnippetContent(std::string& out, std::span<const std::string> descriptions,
                          std::span<const Image> images, std::span<const std::string> relatedKW,
                          std::string_view injectAds, std::string_view templateType);

// Picks the keyword of the next heading (never position 0) and records its
// position in usedRelated (indexed by position). Empty when fewer than two.
std::string pickRandomRelated(std::span<const std::string> relatedKW,
                              std::vector<bool>& usedRelated);

// The position pickRandomRelated picks, recorded the same way; kNoRelated
// when there are fewer than two keywords.
inline constexpr size_t kNoRelated = static_cast<size_t>(-1);
size_t pickRelatedPosition(size_t count, std::vector<bool>& usedRelated);
