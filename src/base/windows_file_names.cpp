/*
 * Checks one path element against the naming rules of Windows and returns the first problem found
 * as text. It looks at each character, then at the last one, then at the part before the first
 * dot, which isDeviceName compares with the device names. Letters are folded as ASCII only, so no
 * locale changes the answer.
 */
#include "base/windows_file_names.h"

#include <array>

namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  }
  return true;
}

// The legacy device names, which Windows opens as devices whatever follows
// them after a dot.
bool isDeviceName(std::string_view base) {
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kPlain) {
    if (equalsIgnoringAsciiCase(base, device)) return true;
  }
  // "com1" and "LPT9" match; "COM0" fails the digit test and "COM10" the size test.
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
    const std::string_view stem = base.substr(0, 3);
    return equalsIgnoringAsciiCase(stem, "COM") || equalsIgnoringAsciiCase(stem, "LPT");
  }
  return false;
}

}  // namespace

std::optional<std::string> windowsFileNameProblem(std::string_view name) {
  if (name.empty()) return "empty name";
  // Unsigned, because a UTF-8 byte above 0x7F could be negative as a plain char and pass for a
  // control character.
  for (unsigned char c : name) {
    if (c < 0x20) return "name holds a control character";
    if (c == ':') return "name holds ':', which would name an alternate data stream";
    if (std::string_view("<>\"|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      return std::string("name holds '") + static_cast<char>(c) + "'";
    }
  }
  if (name.back() == '.' || name.back() == ' ') return "name ends in a dot or a space";
  // Without a dot, find gives npos and substr keeps the whole name. "nul .txt" gives "nul ", which
  // the loop trims to "nul", so it is refused.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  if (isDeviceName(base)) return "name is a device name";
  return std::nullopt;
}
