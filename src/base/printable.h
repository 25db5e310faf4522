#pragma once

#include <cstdint>

// Letters, marks, numbers, punctuation, symbols and the ASCII space: the
// characters that quoting shows as they are rather than as an escape.
bool isPrintableRune(int32_t rune);
