// Printing values: the way an action prints its value, and the print,
// println and printf built-ins with the usual verbs, flags, widths and
// precisions.
//
// Whole records print as their field values in braces, "{url title}", and
// lists as their elements in brackets, "[a b]"; a reference prints as the
// record it refers to, or "<nil>" when absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "template/value.h"

namespace tmpl {

// Widths and precisions of printf's verbs go no further, in either sign. A
// number written in the format that grows past it ends the format there:
// the rest is consumed and "%!(NOVERB)" printed. A * operand past it prints
// "%!(BADWIDTH)" or "%!(BADPREC)" and the verb goes on without it. A list or
// record, whose elements each take the verb's width, may pad with no more
// than that in all; else it prints "%!(BADWIDTH)" and then itself without
// the width.
inline constexpr int kMaxFormatWidth = 1'000'000;

// How an action prints a value: text unchanged, integers in decimal,
// booleans as true/false, floats in their shortest form.
void appendValue(std::string& out, const Value& v);

// Operands in their default form; a space between two operands when
// neither is text.
void appendPrint(std::string& out, std::span<const Value> args);
// Operands in their default form, always separated by a space, then "\n".
void appendPrintln(std::string& out, std::span<const Value> args);
// The format with its verbs replaced by the formatted operands. Once out
// holds more than limit bytes, the rest of the format is left out: a caller
// that refuses text that long passes its bound, so that no verb is worked
// out for nothing.
void appendPrintf(std::string& out, std::string_view format, std::span<const Value> args,
                  size_t limit = SIZE_MAX);

}  // namespace tmpl
