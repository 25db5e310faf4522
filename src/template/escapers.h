// The escapers behind the html, js and urlquery built-ins.
#pragma once

#include <string>
#include <string_view>

namespace tmpl {

// < > & ' " as entities; a NUL byte becomes U+FFFD.
void appendHtmlBuiltinEscaped(std::string& out, std::string_view s);
// Safe inside a JavaScript string literal: quotes and backslash escaped,
// < > & = and unprintable characters as \uXXXX.
void appendJsEscaped(std::string& out, std::string_view s);
// Form-encoded for a URL query: letters, digits and - _ . ~ stay, a space
// becomes +, every other byte %XX.
void appendQueryEscaped(std::string& out, std::string_view s);

}  // namespace tmpl
