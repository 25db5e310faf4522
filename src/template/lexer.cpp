/*
 * Splits template source into a flat list of tokens, each with its type, line and slice of the
 * source. The run alternates between plain text up to the next "{{" and the action or comment that
 * starts there, and ends with an Eof token. The scanning methods share a cursor and the start of
 * the current token: they move the cursor on, then emit the span between the two, which also
 * counts its newlines and starts the next token. The first error stores a message and line, and
 * false is passed up through every caller.
 */
#include "template/lexer.h"

#include <utf8proc.h>

#include <cstdio>

#include "template/runes.h"

namespace tmpl {
namespace {

constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";
constexpr std::string_view kLeftComment = "/*";
constexpr std::string_view kRightComment = "*/";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "- " right after "{{": trim the white space before the action.
bool hasLeftTrimMarker(std::string_view s) { return s.size() >= 2 && s[0] == '-' && isSpace(s[1]); }
// " -" right before "}}": trim the white space after the action.
bool hasRightTrimMarker(std::string_view s) {
  // The marker is exactly two bytes, a white space byte and the dash, which is why callers step
  // over it by 2.
  return s.size() >= 2 && isSpace(s[0]) && s[1] == '-';
}

// Returns how many bytes to cut from the end, not the length that remains.
size_t rightTrimLength(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && isSpace(s[n - 1])) --n;
  return s.size() - n;
}
size_t leftTrimLength(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && isSpace(s[n])) ++n;
  return n;
}

int countLines(std::string_view s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

int32_t decodeAt(std::string_view s, size_t pos, size_t* length) {
  int32_t rune = 0;
  *length = decodeRune(s, pos, &rune);
  return rune;
}

// ASCII is decided by ranges; beyond it, letters and decimal digits count by Unicode category.
// Other categories, such as combining marks, end a word.
bool isAlphaNumeric(int32_t r) {
  if (r < 0x80) {
    return r == '_' || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9');
  }
  switch (utf8proc_category(r)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
      return true;
    default:
      return false;
  }
}

std::string describeRune(int32_t r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r));
  std::string out = buf;
  // The character itself is shown only when printable enough: "A" gives U+0041 'A', while a tab
  // gives just U+0009.
  if (r >= 0x20 && r != 0x7F && r != kReplacementRune) {
    out += " '";
    appendRune(out, r);
    out += "'";
  }
  return out;
}

struct Keyword {
  std::string_view word;
  TokenType type;
};
// The words true and false are absent because lexIdentifier turns them into Bool tokens itself.
constexpr Keyword kKeywords[] = {
    {"block", TokenType::Block},
    {"break", TokenType::Break},
    {"continue", TokenType::Continue},
    {"define", TokenType::Define},
    {"else", TokenType::Else},
    {"end", TokenType::End},
    {"if", TokenType::If},
    {"nil", TokenType::Nil},
    {"range", TokenType::Range},
    {"template", TokenType::Template},
    {"with", TokenType::With},
};

// Holds the state of one pass over one input. Between tokens start_ equals pos_, and line_ is the
// line of start_; code that moves start_ must count the newlines it passes.
class Lexer {
 public:
  Lexer(std::string_view input, std::vector<Token>& tokens, LexError& error)
      : in_(input), tokens_(tokens), error_(error) {}

  bool run() {
    while (true) {
      if (!lexText()) return false;
      // Text that ran to the end of input leaves no action open, so the loop stops. An input
      // ending in "}}" takes one more round, which finds empty text.
      if (pos_ >= in_.size() && !inAction_) break;
      if (!lexAction()) return false;
    }
    emitAt(TokenType::Eof, pos_, pos_);
    return true;
  }

 private:
  // Only appends: the cursor and line_ stay as they are, so callers must advance them themselves.
  void emitAt(TokenType type, size_t start, size_t end) {
    tokens_.push_back(Token{type, line_, in_.substr(start, end - start)});
  }
  void emit(TokenType type) {
    emitAt(type, start_, pos_);
    // Counted after the token is stored, so a raw string over three lines carries the number of
    // its first line.
    line_ += countLines(in_.substr(start_, pos_ - start_));
    start_ = pos_;
  }
  bool fail(std::string message) {
    // Newlines are counted on emit, so this is the line where the unfinished token began, not
    // where scanning stopped.
    error_.line = line_;
    error_.message = std::move(message);
    return false;
  }
  // Gives a zero byte past the end. A zero byte in the input looks the same, so the end itself is
  // tested with atEnd.
  char peekByte(size_t offset = 0) const {
    return pos_ + offset < in_.size() ? in_[pos_ + offset] : '\0';
  }
  bool atEnd() const { return pos_ >= in_.size(); }
  std::string_view rest() const { return in_.substr(pos_); }

  // Text up to the next "{{" (or the end); leaves pos_ on the delimiter.
  bool lexText() {
    size_t x = in_.find(kLeftDelim, pos_);
    size_t end = x == std::string_view::npos ? in_.size() : x;
    size_t textEnd = end;
    if (x != std::string_view::npos && hasLeftTrimMarker(in_.substr(x + kLeftDelim.size()))) {
      // Only this stretch of text is trimmed, back to start_ at most. For "a \n{{- b}}" the token
      // is "a".
      textEnd -= rightTrimLength(in_.substr(start_, end - start_));
    }
    if (textEnd > start_) emitAt(TokenType::Text, start_, textEnd);
    // Counts up to the delimiter rather than to textEnd, as trimmed newlines must still advance
    // the line number.
    line_ += countLines(in_.substr(start_, end - start_));
    pos_ = start_ = end;
    inAction_ = x != std::string_view::npos;
    return true;
  }

  // Only looks, without moving pos_; trim tells the caller whether two marker bytes come before
  // the delimiter.
  bool atRightDelim(bool* trim) const {
    std::string_view r = rest();
    if (hasRightTrimMarker(r) && r.substr(2).starts_with(kRightDelim)) {
      *trim = true;
      return true;
    }
    *trim = false;
    return r.starts_with(kRightDelim);
  }

  // After the closing delimiter (and its trim marker) of an action or comment.
  void skipRightDelim(bool trim) {
    if (trim) pos_ += 2;
    pos_ += kRightDelim.size();
    // Covers everything from start_, which for a comment is its whole body, as no token was
    // emitted to count it.
    line_ += countLines(in_.substr(start_, pos_ - start_));
    if (trim) {
      size_t n = leftTrimLength(rest());
      // The trimmed white space goes into no token, so its newlines have to be counted before
      // start_ jumps past it.
      line_ += countLines(in_.substr(pos_, n));
      pos_ += n;
    }
    start_ = pos_;
    inAction_ = false;
  }

  bool lexAction() {
    size_t delimStart = pos_;
    pos_ += kLeftDelim.size();
    bool trim = hasLeftTrimMarker(rest());
    size_t afterMarker = trim ? 2 : 0;
    // Tested before LeftDelim is emitted, so a comment leaves no token at all.
    if (in_.substr(pos_ + afterMarker).starts_with(kLeftComment)) {
      pos_ += afterMarker + kLeftComment.size();
      size_t x = in_.find(kRightComment, pos_);
      if (x == std::string_view::npos) return fail("unclosed comment");
      pos_ = x + kRightComment.size();
      bool trimRight = false;
      if (!atRightDelim(&trimRight)) return fail("comment ends before closing delimiter");
      start_ = delimStart;
      skipRightDelim(trimRight);
      return true;
    }
    emitAt(TokenType::LeftDelim, delimStart, pos_);
    // The white space of the marker may be a newline, which no token will contain.
    line_ += countLines(in_.substr(pos_, afterMarker));
    pos_ += afterMarker;
    start_ = pos_;
    int parenDepth = 0;
    while (true) {
      bool trimRight = false;
      // Must come before the space and number cases, or the " -" of " -}}" would be read as a
      // space and the start of a number.
      if (atRightDelim(&trimRight)) {
        if (parenDepth != 0) return fail("unclosed left paren");
        size_t delimPos = pos_ + (trimRight ? 2 : 0);
        emitAt(TokenType::RightDelim, delimPos, delimPos + kRightDelim.size());
        skipRightDelim(trimRight);
        return true;
      }
      if (atEnd()) return fail("unclosed action");
      char c = peekByte();
      if (isSpace(c)) {
        if (!lexSpace()) return false;
        continue;
      }
      bool ok = true;
      switch (c) {
        case '=':
          ++pos_;
          emit(TokenType::Assign);
          break;
        case ':':
          if (peekByte(1) != '=') return fail("expected :=");
          pos_ += 2;
          emit(TokenType::Declare);
          break;
        case '|':
          ++pos_;
          emit(TokenType::Pipe);
          break;
        case '"':
          ok = lexQuote();
          break;
        case '`':
          ok = lexRawQuote();
          break;
        case '\'':
          ok = lexChar();
          break;
        case '$':
          ++pos_;
          ok = lexFieldOrVariable(TokenType::Variable);
          break;
        case '(':
          ++pos_;
          emit(TokenType::LeftParen);
          ++parenDepth;
          break;
        case ')':
          ++pos_;
          emit(TokenType::RightParen);
          if (--parenDepth < 0) return fail("unexpected right paren");
          break;
        case '.': {
          char next = peekByte(1);
          // A digit after the dot makes a number, as in .5; otherwise it is a field such as .Name,
          // or the lone dot.
          if (next < '0' || next > '9') {
            ++pos_;
            ok = lexFieldOrVariable(TokenType::Field);
          } else {
            ok = lexNumber();
          }
          break;
        }
        default: {
          size_t length = 0;
          int32_t r = decodeAt(in_, pos_, &length);
          // A sign always starts a number here, so even a lone "-" is emitted as a Number token.
          if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
            ok = lexNumber();
          } else if (isAlphaNumeric(r)) {
            ok = lexIdentifier();
          } else if (r < 0x7F && r > 0x20) {
            ++pos_;
            emit(TokenType::Char);
          } else {
            return fail("unrecognized character in action: " + describeRune(r));
          }
        }
      }
      if (!ok) return false;
    }
  }

  bool lexSpace() {
    size_t n = 0;
    while (!atEnd() && isSpace(peekByte())) {
      ++pos_;
      ++n;
    }
    // The last space may belong to a trim-marked closing delimiter " -}}".
    std::string_view tail = in_.substr(pos_ - 1);
    if (hasRightTrimMarker(tail) && tail.substr(2).starts_with(kRightDelim)) {
      // Gives the last space back so that atRightDelim sees the full marker. For two spaces before
      // "-}}", one becomes a Space token and the other stays with the marker.
      --pos_;
      if (n == 1) return true;  // nothing but the marker's own space
    }
    emit(TokenType::Space);
    return true;
  }

  // Tells whether a word, field or variable may end here. The dot lets $x.Name split into a
  // Variable and a Field, and the colon allows $x:=1; "=" is not in the list, so $x=1 is a bad
  // character.
  bool atTerminator() const {
    if (atEnd()) return true;
    char c = peekByte();
    if (isSpace(c)) return true;
    switch (c) {
      case '.':
      case ',':
      case '|':
      case ':':
      case ')':
      case '(':
        return true;
      default:
        return rest().starts_with(kRightDelim);
    }
  }

  // Runs of alphanumerics; returns the first character after them.
  int32_t scanAlphaNumerics() {
    while (!atEnd()) {
      size_t length = 0;
      int32_t r = decodeAt(in_, pos_, &length);
      if (!isAlphaNumeric(r)) return r;
      pos_ += length;
    }
    // Stands for the end of input. It never reaches badCharacter, since atTerminator is true
    // there.
    return -1;
  }

  bool badCharacter(int32_t r) { return fail("bad character " + describeRune(r)); }

  // Called after the '.' or '$'.
  bool lexFieldOrVariable(TokenType type) {
    // Nothing follows the sign: "$" alone is still a Variable, but "." alone becomes Dot.
    if (atTerminator()) {
      emit(type == TokenType::Variable ? TokenType::Variable : TokenType::Dot);
      return true;
    }
    int32_t r = scanAlphaNumerics();
    if (!atTerminator()) return badCharacter(r);
    emit(type);
    return true;
  }

  bool lexIdentifier() {
    int32_t r = scanAlphaNumerics();
    if (!atTerminator()) return badCharacter(r);
    std::string_view word = in_.substr(start_, pos_ - start_);
    // The whole word is compared, so "iffy" stays an identifier although it starts with "if".
    for (const Keyword& k : kKeywords) {
      if (k.word == word) {
        emit(k.type);
        return true;
      }
    }
    emit(word == "true" || word == "false" ? TokenType::Bool : TokenType::Identifier);
    return true;
  }

  bool accept(std::string_view valid) {
    if (!atEnd() && valid.find(peekByte()) != std::string_view::npos) {
      ++pos_;
      return true;
    }
    return false;
  }
  void acceptRun(std::string_view valid) {
    while (accept(valid)) {
    }
  }

  // Accepts anything that looks like a number; the parser checks the syntax.
  bool lexNumber() {
    accept("+-");
    std::string_view digits = "0123456789_";
    // The prefix picks the digit set: for 0x1F, "0" and "x" are taken here and "1F" by the run
    // below.
    if (accept("0")) {
      if (accept("xX")) {
        digits = "0123456789abcdefABCDEF_";
      } else if (accept("oO")) {
        digits = "01234567_";
      } else if (accept("bB")) {
        digits = "01_";
      }
    }
    acceptRun(digits);
    if (accept(".")) acceptRun(digits);
    // The size of the set stands for the base: ten digits and the underscore make 11, so this is
    // decimal. Hexadecimal has 23 and takes "p" instead, because "e" is one of its digits.
    if (digits.size() == 11 && accept("eE")) {
      accept("+-");
      acceptRun("0123456789_");
    }
    if (digits.size() == 23 && accept("pP")) {
      accept("+-");
      acceptRun("0123456789_");
    }
    accept("i");
    size_t length = 0;
    bool bad = !atEnd() && isAlphaNumeric(decodeAt(in_, pos_, &length));
    // A number must not touch a letter, digit or sign. The offending character is added to the
    // message, so 3x reports "3x" and 1+2 reports "1+".
    if (bad || (!atEnd() && (peekByte() == '+' || peekByte() == '-'))) {
      pos_ += bad ? length : 1;
      return fail("bad number syntax: \"" + std::string(in_.substr(start_, pos_ - start_)) + "\"");
    }
    emit(TokenType::Number);
    return true;
  }

  bool lexQuote() {
    ++pos_;
    while (true) {
      if (atEnd()) return fail("unterminated quoted string");
      char c = in_[pos_++];
      // A backslash takes the next byte with it, so an escaped quote does not end the string.
      // Escapes are not decoded or checked; the token keeps them and both quotes.
      if (c == '\\') {
        if (atEnd() || peekByte() == '\n') return fail("unterminated quoted string");
        ++pos_;
      } else if (c == '\n') {
        return fail("unterminated quoted string");
      } else if (c == '"') {
        break;
      }
    }
    emit(TokenType::String);
    return true;
  }

  // Runs to the next backquote, with no escapes and with newlines allowed, which emit then counts.
  bool lexRawQuote() {
    size_t x = in_.find('`', pos_ + 1);
    if (x == std::string_view::npos) return fail("unterminated raw quoted string");
    pos_ = x + 1;
    emit(TokenType::RawString);
    return true;
  }

  // Finds only the extent of the constant, by the same rules as lexQuote; an empty one or one with
  // several characters passes here.
  bool lexChar() {
    ++pos_;
    while (true) {
      if (atEnd()) return fail("unterminated character constant");
      char c = in_[pos_++];
      if (c == '\\') {
        if (atEnd() || peekByte() == '\n') return fail("unterminated character constant");
        ++pos_;
      } else if (c == '\n') {
        return fail("unterminated character constant");
      } else if (c == '\'') {
        break;
      }
    }
    emit(TokenType::CharConstant);
    return true;
  }

  std::string_view in_;
  std::vector<Token>& tokens_;
  LexError& error_;
  size_t pos_ = 0;
  // The current token is the span from here up to pos_.
  size_t start_ = 0;
  int line_ = 1;
  // Set by lexText when it stopped at a "{{", cleared once the closing delimiter is passed.
  bool inAction_ = false;
};

}  // namespace

// Earlier contents of tokens are dropped. On failure the tokens read before the error remain in
// it; error is written only then.
bool lexTemplate(std::string_view text, std::vector<Token>& tokens, LexError& error) {
  tokens.clear();
  return Lexer(text, tokens, error).run();
}

std::string describeToken(const Token& token) {
  switch (token.type) {
    case TokenType::Eof:
      return "EOF";
    case TokenType::Text:
      return "text";
    case TokenType::Space:
      return "space";
    case TokenType::LeftDelim:
      return "\"{{\"";
    case TokenType::RightDelim:
      return "\"}}\"";
    case TokenType::Block:
    case TokenType::Break:
    case TokenType::Continue:
    case TokenType::Define:
    case TokenType::Else:
    case TokenType::End:
    case TokenType::If:
    case TokenType::Nil:
    case TokenType::Range:
    case TokenType::Template:
    case TokenType::With:
      return std::string("<").append(token.text).append(">");
    default:
      break;
  }
  std::string_view text = token.text;
  std::string out = "\"";
  // Lengths are in bytes: 40 are shown whole, while 41 are cut to 37 plus three dots, so the shown
  // text stays within 40.
  if (text.size() > 40) {
    out.append(text.substr(0, 37)).append("...");
  } else {
    out.append(text);
  }
  out += '"';
  return out;
}

}  // namespace tmpl
