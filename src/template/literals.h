// Decoding of the literals written inside actions: quoted and raw strings,
// character constants and numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tmpl {

// Decodes a "double-quoted" literal with its escapes or a `raw` literal
// (carriage returns removed). Returns false with the reason in error.
bool unquoteString(std::string_view literal, std::string& out, std::string& error);

// A number literal. Like an untyped constant, it may be usable both as an
// integer and as a float (2.0 is both; 2.5 only a float).
struct NumberLiteral {
  bool isInt = false;
  bool isFloat = false;
  int64_t integer = 0;
  double floating = 0;
  // Written like a float (a point, an exponent): printed and passed on as one.
  bool writtenAsFloat = false;
};

// Reads a number token or a 'c' character constant.
bool parseNumber(std::string_view text, NumberLiteral& out, std::string& error);

}  // namespace tmpl
