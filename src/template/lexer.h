// Lexer: cuts a template text into tokens. Text outside actions becomes
// Text tokens (already trimmed where a trim marker asks for it); inside an
// action it yields words, literals, punctuation and the spaces between
// arguments. Comments are dropped here, so the parser never sees them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tmpl {

enum class TokenType : uint8_t {
  Text,
  LeftDelim,
  RightDelim,
  Space,
  Identifier,  // a function name
  Field,       // .Name
  Variable,    // $ or $name
  Dot,         // .
  Bool,
  Number,
  CharConstant,
  String,     // "quoted", undecoded
  RawString,  // `raw`, undecoded
  LeftParen,
  RightParen,
  Pipe,
  Declare,  // :=
  Assign,   // =
  Char,     // other printable punctuation, such as ','
  // Keywords
  Block,
  Break,
  Continue,
  Define,
  Else,
  End,
  If,
  Nil,
  Range,
  Template,
  With,
  Eof,
};

struct Token {
  TokenType type;
  int line;
  std::string_view text;  // a view into the template text
};

// A short description of a token for error messages.
std::string describeToken(const Token& token);

struct LexError {
  int line = 0;
  std::string message;
};

// Lexes the whole of text into tokens ending with Eof. On failure returns
// false with the line and the reason in error.
bool lexTemplate(std::string_view text, std::vector<Token>& tokens, LexError& error);

}  // namespace tmpl
