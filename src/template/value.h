// Value: what an expression yields while a template runs. A value is small
// and never owns what it shows: strings, lists and records are views into
// the render's record or into text the render itself produced, so passing
// values around never copies page data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "template/records.h"

namespace tmpl {

enum class Kind : uint8_t {
  Unset,    // a variable slot whose declaration has not run
  Missing,  // no value: the dot of a template called without a pipeline
  Nil,      // the nil literal
  Bool,
  Int,
  Float,
  String,
  ArticleData,
  IndexData,
  Image,
  ArticleMeta,
  ImageRef,  // an optional reference to an Image; null when absent
  StringList,
  ImageList,
  MetaList,
};

struct Value {
  Kind kind = Kind::Missing;
  union {
    bool boolean;
    int64_t integer;
    double floating;
    const void* pointer;  // records, references and list data
    const char* chars;
  };
  size_t size = 0;  // string length or list length

  Value() : integer(0) {}
  // Copied member by member: a value is usually just written by a field
  // getter or a constructor, a member at a time, and a copy that read it
  // in one wide load would wait for those stores to reach memory.
  Value(const Value& other) : kind(other.kind), integer(other.integer), size(other.size) {}
  Value& operator=(const Value& other) {
    kind = other.kind;
    integer = other.integer;
    size = other.size;
    return *this;
  }

  static Value missing() { return Value(); }
  static Value unset() {
    Value v;
    v.kind = Kind::Unset;
    return v;
  }
  static Value nil() {
    Value v;
    v.kind = Kind::Nil;
    return v;
  }
  static Value of(bool b) {
    Value v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
  }
  static Value of(int64_t i) {
    Value v;
    v.kind = Kind::Int;
    v.integer = i;
    return v;
  }
  static Value of(double f) {
    Value v;
    v.kind = Kind::Float;
    v.floating = f;
    return v;
  }
  static Value of(std::string_view s) {
    Value v;
    v.kind = Kind::String;
    v.chars = s.data();
    v.size = s.size();
    return v;
  }
  static Value of(const ArticleData& r) { return record(Kind::ArticleData, &r); }
  static Value of(const IndexData& r) { return record(Kind::IndexData, &r); }
  static Value of(const ::Image& r) { return record(Kind::Image, &r); }
  static Value of(const ::ArticleMeta& r) { return record(Kind::ArticleMeta, &r); }
  static Value reference(const ::Image* image) { return record(Kind::ImageRef, image); }
  static Value of(std::span<const std::string> l) {
    return list(Kind::StringList, l.data(), l.size());
  }
  static Value of(std::span<const ::Image> l) { return list(Kind::ImageList, l.data(), l.size()); }
  static Value of(std::span<const ::ArticleMeta> l) {
    return list(Kind::MetaList, l.data(), l.size());
  }

  std::string_view string() const { return {chars, size}; }
  std::span<const std::string> strings() const {
    return {static_cast<const std::string*>(pointer), size};
  }
  std::span<const ::Image> images() const { return {static_cast<const ::Image*>(pointer), size}; }
  std::span<const ::ArticleMeta> metas() const {
    return {static_cast<const ::ArticleMeta*>(pointer), size};
  }
  template <class T>
  const T& as() const {
    return *static_cast<const T*>(pointer);
  }

  bool isList() const {
    return kind == Kind::StringList || kind == Kind::ImageList || kind == Kind::MetaList;
  }
  // Nil, a missing value and an absent reference all count as nil.
  bool isNilLike() const {
    return kind == Kind::Nil || kind == Kind::Missing || kind == Kind::Unset ||
           (kind == Kind::ImageRef && pointer == nullptr);
  }

 private:
  static Value record(Kind kind, const void* p) {
    Value v;
    v.kind = kind;
    v.pointer = p;
    return v;
  }
  static Value list(Kind kind, const void* data, size_t n) {
    Value v;
    v.kind = kind;
    v.pointer = data;
    v.size = n;
    return v;
  }
};

// The name of a value's type as an operator sees it in error messages.
std::string_view typeName(Kind kind);

// false, 0, empty text, an empty list, nil and an absent reference are false.
bool isTrue(const Value& v);

// The element at position i of a list value (i must be in range).
Value listElement(const Value& list, size_t i);

}  // namespace tmpl
