// A reader of one JSON text (RFC 8259) for the column decoders: they walk
// the shape they expect with it, and skip whatever they do not need.
//
// Strings decode straight into their destination: runs without escapes are
// copied whole, escapes are decoded, and an escaped UTF-16 surrogate
// without its partner becomes U+FFFD. Bytes are otherwise taken as they are
// (no UTF-8 validation). The text is bounded by its length, so a NUL byte
// is just an invalid character, and no value is ever converted: a number
// only has to be well-formed, whatever its size.
#pragma once

#include <string>
#include <string_view>

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Skips space, tab, line feed and carriage return.
  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool atEnd() const { return p_ == end_; }

  // The next character, or NUL at the end of the text.
  char peek() const { return p_ != end_ ? *p_ : '\0'; }

  // Takes c when it is the next character.
  bool consume(char c) {
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  // Takes the literal null when it comes next.
  bool consumeNull() { return peek() == 'n' && takeNull(); }

  // Reads the string that comes next into out, replacing its content.
  bool readString(std::string& out);

  // Reads the string that comes next: a view of the text itself when it
  // holds no escape, else decoded into scratch.
  bool readKey(std::string_view& key, std::string& scratch);

  // Skips the value that comes next, nested to any depth.
  bool skipValue();

 private:
  bool takeNull();
  bool skipString();
  bool skipScalar();
  bool skipNumber();
  bool skipLiteral(std::string_view word);
  bool readEscape(std::string& out);
  bool readHex4(unsigned& unit);

  const char* p_;
  const char* const end_;
};
