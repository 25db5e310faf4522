// How records are exposed by field name. A caller describes each record
// type once (its name and its fields, each a name and a getter) and the
// lists and references built on it; the engine keeps the descriptions for
// the life of the process.
//
// Every field name of a described record gets a small number when its type
// is described; the parser resolves the names a template selects to those
// numbers, so at run time a selection is one table lookup by type and
// number, never a comparison of names. Types are described before the
// templates that select their fields are parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "template/value.h"

namespace tmpl {

using FieldId = uint16_t;
inline constexpr FieldId kUnknownField = 0xFFFF;

// What a field of a record is, read from the record it belongs to.
using FieldGetter = Value (*)(const void* record);

struct FieldDescription {
  std::string_view name;
  FieldGetter get;
};

struct RecordDescription {
  std::string_view name;                     // as printed in error messages
  std::span<const FieldDescription> fields;  // in the order a record prints them
  // Records of this type compare equal when all their fields do; else
  // comparing them is an error.
  bool comparable = false;
};

// Describes a record type; its fields are selected by name from then on.
TypeId describeRecord(const RecordDescription& description);
// The optional reference to records of type `record`, "*Name".
TypeId describeReference(TypeId record);
// A list whose elements lie `stride` bytes apart, "[]Name", of records of
// type `record`.
TypeId describeList(TypeId record, size_t stride);

// The number of a field name, or kUnknownField when no record has it. An
// unknown name still parses: selecting it fails when the template runs,
// like selecting a name the record at hand lacks.
FieldId fieldIdOf(std::string_view name);

enum class FieldStatus { Found, NoSuchField, NilReference, NotARecord };

// The count elements of a list from position from on (both in range).
Value listSlice(const Value& list, size_t from, size_t count);

// Selects field id of v into out. A reference is followed to its record; a
// missing value selects to a missing value.
inline FieldStatus selectField(const Value& v, FieldId id, Value& out);

// Calls visit(name, value) for each field of a record value (or of the
// record a reference refers to), in the order of its description.
template <class Visit>
void forEachField(const Value& record, Visit&& visit);

// What the engine knows of a described type.
struct TypeInfo {
  Kind kind = Kind::Record;  // Record, Reference or List
  std::string name;
  // Record and Reference: the getter of each field id, null where the
  // record has no such field (ids past the end neither).
  std::vector<FieldGetter> getters;
  std::vector<FieldDescription> fields;  // in their printing order
  bool comparable = false;
  // Reference: the record referred to; List: the type of its elements
  // (kNoType for std::string elements).
  TypeId target = kNoType;
  size_t stride = 0;  // List: bytes from one element to the next
};

namespace detail {
inline constexpr size_t kMaxTypes = 1024;
// What a run looks at most, side by side for each type id: a selection
// reads the getters, a list its stride and element type.
struct TypeSlot {
  const FieldGetter* getters = nullptr;
  uint32_t getterCount = 0;
  TypeId target = kNoType;
  size_t stride = 0;
  const TypeInfo* info = nullptr;
};
// Filled as types are described and never changed after.
extern TypeSlot types[kMaxTypes];
}  // namespace detail

// The description of a type id that a describe call returned.
inline const TypeInfo& typeInfo(TypeId type) { return *detail::types[type].info; }

inline FieldStatus selectField(const Value& v, FieldId id, Value& out) {
  if (v.kind != Kind::Record && v.kind != Kind::Reference) {
    if (v.kind == Kind::Missing || v.kind == Kind::Nil) {
      out = Value::missing();
      return FieldStatus::Found;
    }
    return FieldStatus::NotARecord;
  }
  const detail::TypeSlot& slot = detail::types[v.type];
  FieldGetter get = id < slot.getterCount ? slot.getters[id] : nullptr;
  if (get == nullptr) return FieldStatus::NoSuchField;
  if (v.pointer == nullptr) return FieldStatus::NilReference;
  out = get(v.pointer);
  return FieldStatus::Found;
}

// The element at position i of a list value (i must be in range).
inline Value listElement(const Value& list, size_t i) {
  const detail::TypeSlot& slot = detail::types[list.type];
  const void* p = static_cast<const char*>(list.pointer) + i * slot.stride;
  if (slot.target == kNoType) {
    return Value::of(std::string_view(*static_cast<const std::string*>(p)));
  }
  return Value::record(slot.target, p);
}

template <class Visit>
void forEachField(const Value& record, Visit&& visit) {
  for (const FieldDescription& field : typeInfo(record.type).fields) {
    visit(field.name, field.get(record.pointer));
  }
}

}  // namespace tmpl
