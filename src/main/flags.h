// A parser for long flags written with one or two dashes: -name, --name,
// -name=value, or -name value for flags that take a value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class FlagSet {
 public:
  // Each flag writes into its target; a target's value when the flag is
  // added is its default.
  void addInt(std::string name, int64_t* target, std::string help);
  void addString(std::string name, std::string* target, std::string help);
  void addBool(std::string name, bool* target, std::string help);

  enum class Outcome { Parsed, Help, Error };
  struct Result {
    Outcome outcome = Outcome::Parsed;
    std::string error;  // the message line for Outcome::Error, without "\n"
  };

  // Parses the arguments that follow the program's name. Parsing stops at
  // the first argument that is not a flag or after a lone "--"; whatever
  // follows is left alone. A flag given twice keeps its last value.
  Result parse(std::span<const std::string> args) const;

  // "Usage of <program>:" and two lines per flag in name order.
  std::string usage(std::string_view programName) const;

 private:
  enum class Kind { Int, String, Bool };
  struct Flag {
    std::string name;
    Kind kind;
    void* target;
    std::string help;
    std::string defaultText;  // empty for a zero default
  };

  const Flag* find(std::string_view name) const;

  std::vector<Flag> flags_;
};
