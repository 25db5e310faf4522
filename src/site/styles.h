// The markup of paragraphs and figures for each style name.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "records/article.h"

std::string renderParagraphHTML(std::string_view content, std::string_view templateType);
std::string renderImageHTML(const Image& img, std::string_view templateType);

// Appending forms used on the hot path of the content layout.
void appendParagraphHTML(std::string& out, std::string_view content, std::string_view templateType);
void appendImageHTML(std::string& out, const Image& img, std::string_view templateType);

// A figure format ("%s" source, alternative text, caption; "%%" a percent
// sign) cut once into the runs copied as they are and the places of the
// arguments, so that a figure is printed without searching its format.
struct FigureMarkup {
  struct Piece {
    std::string_view text;  // copied as it is when argument is negative
    int argument;           // 0 source, 1 alternative text, 2 caption
  };
  std::array<Piece, 16> pieces{};
  size_t count = 0;
  size_t literalSize = 0;  // bytes of all runs together
};

// The markup of one style, looked up once for a whole article body.
struct StyleMarkup {
  std::string_view paragraphOpening;  // empty for unwrapped paragraphs
  std::string_view paragraphClosing;
  const FigureMarkup* figure = nullptr;
};
StyleMarkup styleMarkup(std::string_view templateType);

// Prints a figure with the escaped URL and title of img.
void appendFigure(std::string& out, const FigureMarkup& figure, const Image& img);
