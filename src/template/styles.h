// The markup of paragraphs and figures for each style name.
#pragma once

#include <string>
#include <string_view>

#include "database/article.h"

std::string renderParagraphHTML(std::string_view content, std::string_view templateType);
std::string renderImageHTML(const Image& img, std::string_view templateType);

// Appending forms used on the hot path of the content layout.
void appendParagraphHTML(std::string& out, std::string_view content, std::string_view templateType);
void appendImageHTML(std::string& out, const Image& img, std::string_view templateType);
