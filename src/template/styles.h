// The markup of paragraphs and figures for each style name.
#pragma once

#include <string>
#include <string_view>

#include "records/article.h"

std::string renderParagraphHTML(std::string_view content, std::string_view templateType);
std::string renderImageHTML(const Image& img, std::string_view templateType);

// Appending forms used on the hot path of the content layout.
void appendParagraphHTML(std::string& out, std::string_view content, std::string_view templateType);
void appendImageHTML(std::string& out, const Image& img, std::string_view templateType);

// The markup of one style, looked up once for a whole article body.
struct StyleMarkup {
  std::string_view paragraphOpening;  // empty for unwrapped paragraphs
  std::string_view paragraphClosing;
  std::string_view figureFormat;  // "%s" source, alternative text, caption; "%%" a percent sign
};
StyleMarkup styleMarkup(std::string_view templateType);

// Prints a figure format with the escaped URL and title of img.
void appendFigure(std::string& out, std::string_view figureFormat, const Image& img);
