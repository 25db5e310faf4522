#pragma once

#include <string>
#include <string_view>

// Replaces & ' < > " by &amp; &#39; &lt; &gt; &#34; in one pass.
std::string htmlEscape(std::string_view s);
// The same, appended to out.
void appendHtmlEscaped(std::string& out, std::string_view s);
// Whether s holds a byte that htmlEscape replaces.
bool hasHtmlSpecial(std::string_view s);
