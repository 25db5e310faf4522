// The function set every template can call: the built-ins of the language
// and the registered functions of the system, the latter taking precedence
// when both have a name ("slice"). The set is fixed and keeps no state, so
// any number of renders may call it at once.
#pragma once

#include <array>
#include <cstdint>
#include <forward_list>
#include <span>
#include <string>
#include <string_view>

#include "template/value.h"

namespace tmpl {

// The declared type of a parameter; arguments are converted to it.
enum class ParamType : uint8_t { Any, Text, Int, Image, StringList, ImageList, MetaList };

std::string_view paramTypeName(ParamType type);

// What a function may use while it runs: the render's store for text it
// produces (values only borrow, so new text must live somewhere until the
// render ends) and the place for its error message.
class CallContext {
 public:
  explicit CallContext(std::forward_list<std::string>& store) : store_(store) {}
  std::string& newString() { return store_.emplace_front(); }
  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }
  std::string error;

 private:
  std::forward_list<std::string>& store_;
};

using FunctionBody = bool (*)(CallContext& ctx, std::span<const Value> args, Value& result);

enum class Special : uint8_t { None, And, Or };

struct Function {
  std::string_view name;
  FunctionBody body;
  uint8_t paramCount;  // fixed parameters
  bool variadic;       // further arguments of type Any may follow
  std::array<ParamType, 4> params;
  Special special = Special::None;  // evaluated lazily by the executor
};

// The function called by name, or null when neither registered nor built in.
const Function* findFunction(std::string_view name);

}  // namespace tmpl
