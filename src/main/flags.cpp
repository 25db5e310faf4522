/*
 * Matches command-line words against registered flags and writes typed values straight through the
 * caller's pointers. The add functions store each pointer without its type, next to a kind tag;
 * parse() looks a name up and lets the tag choose both the value syntax and the cast, so tag and
 * pointer must agree. Targets are written as parsing goes along, which means that flags ahead of a
 * faulty one have already taken effect when an error is returned. The targets must outlive the
 * parse() calls.
 */
#include "main/flags.h"

#include <algorithm>

#include "main/number_syntax.h"
#include "main/quote.h"

namespace {

FlagSet::Result failure(std::string message) {
  return FlagSet::Result{FlagSet::Outcome::Error, std::move(message)};
}

}  // namespace

// The default's text is fixed here, so the target must already hold its default; later parsing
// changes the target but not the help. Zero gives an empty text, which usage() leaves out.
void FlagSet::addInt(std::string name, int64_t* target, std::string help) {
  std::string defaultText = *target == 0 ? "" : std::to_string(*target);
  flags_.push_back({std::move(name), Kind::Int, target, std::move(help), std::move(defaultText)});
}

void FlagSet::addString(std::string name, std::string* target, std::string help) {
  std::string defaultText = target->empty() ? "" : quoteString(*target);
  flags_.push_back(
      {std::move(name), Kind::String, target, std::move(help), std::move(defaultText)});
}

void FlagSet::addBool(std::string name, bool* target, std::string help) {
  std::string defaultText = *target ? "true" : "";
  flags_.push_back({std::move(name), Kind::Bool, target, std::move(help), std::move(defaultText)});
}

const FlagSet::Flag* FlagSet::find(std::string_view name) const {
  for (const Flag& flag : flags_) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

FlagSet::Result FlagSet::parse(std::span<const std::string> args) const {
  size_t next = 0;
  while (next < args.size()) {
    const std::string& arg = args[next];
    if (arg.size() < 2 || arg[0] != '-') break;  // the first non-flag, "-" included
    size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) break;  // "--" ends the flags
    }
    std::string_view name = std::string_view(arg).substr(dashes);
    // Catches what remains after one or two dashes: "---x" leaves "-x" and "--=5" leaves "=5".
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure("bad flag syntax: " + arg);
    }
    // Moves on before the value is settled, so next already points at the argument a separate
    // value would come from.
    ++next;

    bool hasValue = false;
    std::string_view value;
    // The name's first character cannot be "=", so the search starts after it.
    if (size_t equals = name.find('=', 1); equals != std::string_view::npos) {
      // The value is cut first because the next line shortens name. Only the first "=" splits:
      // "-a=b=c" gives "a" and "b=c", and "-a=" gives an empty value that still counts as given.
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }

    const Flag* flag = find(name);
    if (flag == nullptr) {
      // Reached only when no flag of that name was added, so a program may define its own "help"
      // or "h".
      if (name == "help" || name == "h") return Result{Outcome::Help, ""};
      return failure("flag provided but not defined: -" + std::string(name));
    }

    if (flag->kind == Kind::Bool) {
      // A boolean flag never takes the next argument as its value.
      if (!hasValue) {
        *static_cast<bool*>(flag->target) = true;
        continue;
      }
      std::optional<bool> parsed = parseFlagBoolean(value);
      if (!parsed) {
        return failure("invalid boolean value " + quoteString(value) + " for -" +
                       std::string(name) + ": parse error");
      }
      *static_cast<bool*>(flag->target) = *parsed;
      continue;
    }

    if (!hasValue) {
      if (next == args.size()) return failure("flag needs an argument: -" + std::string(name));
      value = args[next++];  // whatever it looks like, a leading dash included
    }
    if (flag->kind == Kind::String) {
      *static_cast<std::string*>(flag->target) = std::string(value);
      continue;
    }
    auto parsed = parseFlagInteger(value);
    if (!parsed) {
      const char* reason =
          parsed.error() == NumberFault::Range ? "value out of range" : "parse error";
      return failure("invalid value " + quoteString(value) + " for flag -" + std::string(name) +
                     ": " + reason);
    }
    *static_cast<int64_t*>(flag->target) = *parsed;
  }
  return Result{};
}

std::string FlagSet::usage(std::string_view programName) const {
  std::vector<const Flag*> sorted;
  for (const Flag& flag : flags_) sorted.push_back(&flag);
  // Sorts pointers, which leaves flags_ in the order of registration.
  std::sort(sorted.begin(), sorted.end(),
            [](const Flag* a, const Flag* b) { return a->name < b->name; });

  std::string text = "Usage of ";
  text.append(programName).append(":\n");
  for (const Flag* flag : sorted) {
    text.append("  -").append(flag->name);
    if (flag->kind == Kind::Int) text.append(" int");
    if (flag->kind == Kind::String) text.append(" string");
    text.append("\n    \t").append(flag->help);
    if (!flag->defaultText.empty()) text.append(" (default ").append(flag->defaultText).append(")");
    text.push_back('\n');
  }
  return text;
}
