// Small helpers for text as UTF-8: decoding one character, encoding one,
// and telling printable characters from the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tmpl {

inline constexpr int32_t kReplacementRune = 0xFFFD;

// Decodes the character at s[pos] into *rune and returns its length; an
// invalid byte decodes as U+FFFD of length 1, so a scan always advances.
size_t decodeRune(std::string_view s, size_t pos, int32_t* rune);
// Whether the decode at s[pos] met a valid character (U+FFFD itself is valid).
bool validRuneAt(std::string_view s, size_t pos);

void appendRune(std::string& out, int32_t rune);

// Letters, marks, numbers, punctuation, symbols and the ASCII space.
bool isPrintRune(int32_t rune);

size_t runeCount(std::string_view s);

}  // namespace tmpl
