// How the records are exposed by field name. Every field name that any
// record has gets a small number when a template is parsed; at run time a
// selection is one table lookup by record kind and that number, never a
// comparison of names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "template/value.h"

namespace tmpl {

using FieldId = uint16_t;
inline constexpr FieldId kUnknownField = 0xFFFF;

// The number of a field name, or kUnknownField when no record has it. An
// unknown name still parses: selecting it fails when the template runs,
// like selecting a name the record at hand lacks.
FieldId fieldIdOf(std::string_view name);
std::string_view fieldName(FieldId id);

enum class FieldStatus { Found, NoSuchField, NilReference, NotARecord };

// Selects field id of v into out. A reference is followed to its record; a
// missing value selects to a missing value.
inline FieldStatus selectField(const Value& v, FieldId id, Value& out);

// Calls visit(name, value) for each field of a record value, in
// declaration order (used when a record is printed whole).
template <class Visit>
void forEachField(const Value& record, Visit&& visit);

// The field ids of a record kind, in declaration order.
std::span<const FieldId> recordFields(Kind kind);

namespace detail {
inline constexpr size_t kFieldCount = 25;
inline constexpr size_t kKindCount = static_cast<size_t>(Kind::MetaList) + 1;
using Getter = Value (*)(const void*);
using FieldTable = std::array<Getter, kFieldCount>;
// The field table of each kind of value; null for kinds without fields.
extern const std::array<const FieldTable*, kKindCount> kFieldTables;
}  // namespace detail

inline FieldStatus selectField(const Value& v, FieldId id, Value& out) {
  const detail::FieldTable* table = detail::kFieldTables[static_cast<size_t>(v.kind)];
  if (table == nullptr) {
    if (v.kind == Kind::Missing || v.kind == Kind::Nil) {
      out = Value::missing();
      return FieldStatus::Found;
    }
    return FieldStatus::NotARecord;
  }
  detail::Getter get = id < detail::kFieldCount ? (*table)[id] : nullptr;
  if (get == nullptr) return FieldStatus::NoSuchField;
  if (v.pointer == nullptr) return FieldStatus::NilReference;
  out = get(v.pointer);
  return FieldStatus::Found;
}

template <class Visit>
void forEachField(const Value& record, Visit&& visit) {
  for (FieldId id : recordFields(record.kind)) {
    Value field;
    selectField(record, id, field);
    visit(fieldName(id), field);
  }
}

}  // namespace tmpl
