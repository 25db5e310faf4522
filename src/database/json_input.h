// The JSON reader refuses a few documents that are valid JSON: numbers too
// large for a double (1e400) and escapes of unpaired UTF-16 surrogates
// ("\ud83d" from a cut emoji). The columns never keep a number, and a lone
// surrogate decodes as U+FFFD, so such a document is rewritten before it is
// read again: every run of digits outside strings is cut to two digits and
// every lone surrogate escape becomes "\uFFFD". The rewrite keeps a valid
// document valid and an invalid one invalid, and leaves all other string
// text alone.
#pragma once

#include <string>
#include <string_view>

// True when an escape of a surrogate without its partner appears anywhere.
bool hasLoneSurrogateEscape(std::string_view json);

// The document as the reader can take it; see above.
std::string rewriteForReader(std::string_view json);
