// Value: what an expression yields while a template runs. A value is small
// and never owns what it shows: strings, lists and records are views into
// the render's record or into text the render itself produced, so passing
// values around never copies page data.
//
// Records, references to records and lists carry the id of their type, as
// the caller described it (template/types.h); the engine knows no record
// of its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tmpl {

enum class Kind : uint8_t {
  Unset,    // a variable slot whose declaration has not run
  Missing,  // no value: the dot of a template called without a pipeline
  Nil,      // the nil literal
  Bool,
  Int,
  Float,
  String,
  Record,
  Reference,  // an optional reference to a record; null when absent
  List,
};

// The number of a described record, reference or list type.
using TypeId = uint16_t;
inline constexpr TypeId kNoType = 0;
// The list of std::string elements, described by the engine itself.
inline constexpr TypeId kTextListType = 1;

struct Value {
  // The kind and the type side by side, read and written as one word: a
  // value is usually just made by a field getter or a constructor and
  // copied at once, and a copy that read in one load what was stored in
  // two would wait for those stores to reach memory.
  union {
    struct {
      Kind kind;
      uint8_t spare;
      TypeId type;  // of records, references and lists
    };
    uint32_t tagWord;
  };
  union {
    bool boolean;
    int64_t integer;
    double floating;
    const void* pointer;  // records, references and list data
    const char* chars;
  };
  size_t size = 0;  // string length or list length

  Value() : tagWord(word(Kind::Missing, kNoType)), integer(0) {}
  // Copied member by member, for the same reason.
  Value(const Value& other) : tagWord(other.tagWord), integer(other.integer), size(other.size) {}
  Value& operator=(const Value& other) {
    tagWord = other.tagWord;
    integer = other.integer;
    size = other.size;
    return *this;
  }

  static Value missing() { return Value(); }
  static Value unset() {
    Value v;
    v.tagWord = word(Kind::Unset, kNoType);
    return v;
  }
  static Value nil() {
    Value v;
    v.tagWord = word(Kind::Nil, kNoType);
    return v;
  }
  static Value of(bool b) {
    Value v;
    v.tagWord = word(Kind::Bool, kNoType);
    v.boolean = b;
    return v;
  }
  static Value of(int64_t i) {
    Value v;
    v.tagWord = word(Kind::Int, kNoType);
    v.integer = i;
    return v;
  }
  static Value of(double f) {
    Value v;
    v.tagWord = word(Kind::Float, kNoType);
    v.floating = f;
    return v;
  }
  static Value of(std::string_view s) {
    Value v;
    v.tagWord = word(Kind::String, kNoType);
    v.chars = s.data();
    v.size = s.size();
    return v;
  }
  static Value of(std::span<const std::string> l) {
    return list(kTextListType, l.data(), l.size());
  }
  // A record of a described type.
  static Value record(TypeId type, const void* p) { return make(Kind::Record, type, p, 0); }
  // A reference of a described reference type; p may be null.
  static Value reference(TypeId type, const void* p) { return make(Kind::Reference, type, p, 0); }
  // A list of a described list type: n elements from data on.
  static Value list(TypeId type, const void* data, size_t n) {
    return make(Kind::List, type, data, n);
  }

  std::string_view string() const { return {chars, size}; }
  std::span<const std::string> strings() const {
    return {static_cast<const std::string*>(pointer), size};
  }
  template <class T>
  std::span<const T> elements() const {
    return {static_cast<const T*>(pointer), size};
  }
  template <class T>
  const T& as() const {
    return *static_cast<const T*>(pointer);
  }

  bool isList() const { return kind == Kind::List; }
  // Nil, a missing value and an absent reference all count as nil.
  bool isNilLike() const {
    return kind == Kind::Nil || kind == Kind::Missing || kind == Kind::Unset ||
           (kind == Kind::Reference && pointer == nullptr);
  }

 private:
  struct Tag {
    Kind kind;
    uint8_t spare;
    TypeId type;
  };
  static constexpr uint32_t word(Kind kind, TypeId type) {
    return std::bit_cast<uint32_t>(Tag{kind, 0, type});
  }
  static Value make(Kind kind, TypeId type, const void* p, size_t n) {
    Value v;
    v.tagWord = word(kind, type);
    v.pointer = p;
    v.size = n;
    return v;
  }
};

// The name of a value's type as an operator sees it in error messages.
std::string_view typeName(const Value& v);

// false, 0, empty text, an empty list, nil and an absent reference are false.
bool isTrue(const Value& v);

}  // namespace tmpl
