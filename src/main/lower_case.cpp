/*
 * Lower-cases text character by character, handling ASCII directly and longer sequences through
 * utf8proc.
 */
#include "main/lower_case.h"

#include <utf8proc.h>

std::string toLowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A'))
                                               : static_cast<char>(byte));
      ++i;
      continue;
    }
    utf8proc_int32_t rune = 0;
    utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &rune);
    // Only one byte is passed over, so valid text right after a bad byte is still decoded.
    if (length <= 0) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    utf8proc_uint8_t encoded[4];
    // The result may differ in length from its source: the three-byte Kelvin sign becomes a
    // one-byte "k".
    utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_tolower(rune), encoded);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(written));
    i += static_cast<size_t>(length);
  }
  return out;
}
