// The function set every template can call: the built-ins of the language
// and the functions its caller registers, the latter taking precedence
// when both have a name. Functions keep no state, so any number of renders
// may call them at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "template/value.h"

namespace tmpl {

// The declared type of a parameter; arguments are converted to it. A
// parameter of a record type also takes a present reference to such a
// record; one of a list type also takes nil, as an empty list.
struct ParamType {
  enum class Shape : uint8_t { Any, Text, Int, Typed };
  Shape shape = Shape::Any;
  TypeId type = kNoType;  // of Typed: a described record or list type

  static constexpr ParamType any() { return {}; }
  static constexpr ParamType text() { return {Shape::Text, kNoType}; }
  static constexpr ParamType integer() { return {Shape::Int, kNoType}; }
  static constexpr ParamType of(TypeId t) { return {Shape::Typed, t}; }
};

std::string_view paramTypeName(ParamType type);

// Text that functions produce during a run. Values only borrow, so new
// text must live somewhere while anything may still refer to it. When an
// action that printed its value is done, the strings made for it are taken
// back and reused with their capacity, so a loop of calls allocates once.
class TextStore {
 public:
  TextStore() = default;
  // Moved whole, strings and their room; the source is left empty.
  TextStore(TextStore&& other) noexcept { *this = std::move(other); }
  TextStore& operator=(TextStore&& other) noexcept {
    strings_ = std::move(other.strings_);
    used_ = other.used_;
    other.strings_.clear();
    other.used_ = 0;
    return *this;
  }

  // An empty string that stays put until released.
  std::string& newString() {
    if (used_ == strings_.size()) strings_.push_back(std::make_unique<std::string>());
    std::string& s = *strings_[used_++];
    s.clear();
    return s;
  }
  size_t mark() const { return used_; }
  // How many strings it holds, in use or kept.
  size_t capacity() const { return strings_.size(); }
  // Bytes held by the strings made since mark.
  uint64_t bytesSince(size_t mark) const {
    uint64_t n = 0;
    for (size_t i = mark; i < used_; ++i) n += strings_[i]->size();
    return n;
  }
  // Takes back every string made since mark.
  void releaseTo(size_t mark) {
    for (size_t i = mark; i < used_; ++i) {
      // A very large one gives its memory back instead of lingering.
      if (strings_[i]->capacity() > kKeptCapacity) std::string().swap(*strings_[i]);
    }
    used_ = mark;
  }

 private:
  static constexpr size_t kKeptCapacity = 64 * 1024;
  std::vector<std::unique_ptr<std::string>> strings_;
  size_t used_ = 0;
};

// What a function may use while it runs: the render's store for the text
// it produces and the place for its error message.
class CallContext {
 public:
  explicit CallContext(TextStore& store) : store_(store) {}
  std::string& newString() { return store_.newString(); }
  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }
  std::string error;

 private:
  TextStore& store_;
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

// The function called by name: the first of `registered` with that name,
// else the built-in; null when there is neither.
const Function* findFunction(std::string_view name, std::span<const Function> registered = {});

}  // namespace tmpl
