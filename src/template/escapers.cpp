/*
 * Appends escaped copies of text for HTML, JavaScript strings and URL queries. The HTML and query
 * escapers look at single bytes, while the JavaScript one decodes whole runes beyond ASCII to
 * learn whether they are printable. What out already holds is kept, so calls can follow one
 * another on the same string.
 */
#include "template/escapers.h"

#include <cstdio>

#include "template/runes.h"

namespace tmpl {

void appendHtmlBuiltinEscaped(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\0':
        out += "\xEF\xBF\xBD";
        break;
      // Bytes of multi-byte UTF-8 sequences come through here unchanged.
      default:
        out += c;
    }
  }
}

void appendJsEscaped(std::string& out, std::string_view s) {
  char buf[16];
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\'':
          out += "\\'";
          break;
        case '"':
          out += "\\\"";
          break;
        case '<':
          out += "\\u003C";
          break;
        case '>':
          out += "\\u003E";
          break;
        case '&':
          out += "\\u0026";
          break;
        case '=':
          out += "\\u003D";
          break;
        default:
          if (c < 0x20) {
            std::snprintf(buf, sizeof buf, "\\u%04X", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
      continue;
    }
    int32_t r;
    // n is the number of bytes the rune takes up, and the loop moves on by it.
    size_t n = decodeRune(s, i, &r);
    if (isPrintRune(r)) {
      out.append(s.substr(i, n));  // an invalid byte passes as it is
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(r));
      out += buf;
    }
    i += n;
  }
}

void appendQueryEscaped(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char ch : s) {
    // Plain char may be signed, and a negative value would index before kHex. The two bytes of é,
    // C3 and A9, give %C3%A9.
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace tmpl
