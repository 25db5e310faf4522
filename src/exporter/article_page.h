// The computed parts of an article page: description and structured data.
#pragma once

#include <string>
#include <string_view>

#include "records/article.h"

inline constexpr size_t kDescriptionMaxBytes = 160;
inline constexpr std::string_view kSchemaContext = "https://schema.org";

// The first paragraph, cut to 160 bytes plus "...", or "Explore %s ideas
// and inspiration." with the title when there is none or it is empty.
std::string pageDescription(const SnippetArticle& article, std::string_view title);
// The same, appended to `out`.
void appendPageDescription(std::string& out, const SnippetArticle& article, std::string_view title);

// Text longer than 160 bytes is cut and gets "...". The cut never splits a
// UTF-8 character: a character straddling byte 160 is dropped whole, since
// a broken sequence in a meta description is a plain fault on the page.
std::string cutDescription(std::string_view text);
// The same, appended to `out`.
void appendCutDescription(std::string& out, std::string_view text);

// The one-line JSON object of an article page's structured data.
std::string articleSchema(std::string_view title, std::string_view imageURL,
                          std::string_view createdAt, std::string_view authorName);
// The same, appended to `out`.
void appendArticleSchema(std::string& out, std::string_view title, std::string_view imageURL,
                         std::string_view createdAt, std::string_view authorName);
