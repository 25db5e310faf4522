// Printing values: the way an action prints its value, and the print,
// println and printf built-ins with the usual verbs, flags, widths and
// precisions.
//
// Whole records print as their field values in braces, "{url title}", and
// lists as their elements in brackets, "[a b]"; a reference prints as the
// record it refers to, or "<nil>" when absent.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "template/value.h"

namespace tmpl {

// How an action prints a value: text unchanged, integers in decimal,
// booleans as true/false, floats in their shortest form.
void appendValue(std::string& out, const Value& v);

// Operands in their default form; a space between two operands when
// neither is text.
void appendPrint(std::string& out, std::span<const Value> args);
// Operands in their default form, always separated by a space, then "\n".
void appendPrintln(std::string& out, std::span<const Value> args);
// The format with its verbs replaced by the formatted operands.
void appendPrintf(std::string& out, std::string_view format, std::span<const Value> args);

}  // namespace tmpl
