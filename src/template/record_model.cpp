/*
 * Keeps the process-wide table of described types. The describe functions take the registry's
 * lock, build a TypeInfo, append it and publish a slot in detail::types that points back into it;
 * selections and list reads then use the slot without locking. All records share one numbering of
 * field names, so fieldIdOf needs no record to answer. A record must be described before a
 * reference to it or a list of it, since both read its entry.
 */
#include "template/record_model.h"

#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

namespace tmpl {
namespace detail {
TypeSlot types[kMaxTypes];
}  // namespace detail

namespace {

// The described types and the field names they brought. Describing is
// rare and locks; reading a type never does, since a value of a type can
// only be made once its description is complete.
struct Registry {
  std::mutex mutex;
  // A deque, because appending must not move what is already there: each slot points at its
  // TypeInfo and at that entry's getters.
  std::deque<TypeInfo> types;
  // The field lists of the types hold views of these strings, so they too must stay where they
  // are.
  std::deque<std::string> fieldNames;  // a name's position is its id

  Registry() {
    // The two built-in entries must land at the positions kNoType and kTextListType name, because
    // publish finds them by id.
    types.emplace_back();  // kNoType
    TypeInfo& text = types.emplace_back();
    text.kind = Kind::List;
    text.name = "[]string";
    text.stride = sizeof(std::string);
    publish(kNoType);
    publish(kTextListType);
  }

  void publish(TypeId id) {
    const TypeInfo& info = types[id];
    detail::types[id] = {info.getters.data(), static_cast<uint32_t>(info.getters.size()),
                         info.target, info.stride, &info};
  }

  TypeId add(TypeInfo info) {
    // Ids run up to 1023, built-in types included; one more would write past detail::types.
    if (types.size() == detail::kMaxTypes) std::abort();  // far more than any caller describes
    TypeId id = static_cast<TypeId>(types.size());
    types.emplace_back(std::move(info));
    publish(id);
    return id;
  }

  FieldId intern(std::string_view name) {
    for (size_t i = 0; i < fieldNames.size(); ++i) {
      if (fieldNames[i] == name) return static_cast<FieldId>(i);
    }
    fieldNames.emplace_back(name);
    return static_cast<FieldId>(fieldNames.size() - 1);
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

// The engine's own types are there before anything reads them.
[[maybe_unused]] const bool kRegistryReady = (registry(), true);

}  // namespace

TypeId describeRecord(const RecordDescription& description) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  TypeInfo info;
  info.kind = Kind::Record;
  info.name = description.name;
  info.comparable = description.comparable;
  for (const FieldDescription& field : description.fields) {
    FieldId id = r.intern(field.name);
    // Getters are indexed by field id. A type whose fields have ids 2 and 5 gets six entries, null
    // at 0, 1, 3 and 4, and selectField answers NoSuchField for those.
    if (id >= info.getters.size()) info.getters.resize(id + 1u, nullptr);
    info.getters[id] = field.get;
    info.fields.push_back({r.fieldNames[id], field.get});
  }
  return r.add(std::move(info));
}

TypeId describeReference(TypeId record) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (size_t i = 0; i < r.types.size(); ++i) {
    if (r.types[i].kind == Kind::Reference && r.types[i].target == record) {
      return static_cast<TypeId>(i);
    }
  }
  // The copy brings the record's getters and fields along, so a selection through a reference
  // needs only the reference's own slot.
  TypeInfo info = r.types[record];
  info.kind = Kind::Reference;
  info.name = "*" + info.name;
  info.target = record;
  return r.add(std::move(info));
}

TypeId describeList(TypeId record, size_t stride) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (size_t i = 0; i < r.types.size(); ++i) {
    const TypeInfo& t = r.types[i];
    if (t.kind == Kind::List && t.target == record && t.stride == stride) {
      return static_cast<TypeId>(i);
    }
  }
  TypeInfo info;
  info.kind = Kind::List;
  info.name = "[]" + r.types[record].name;
  info.target = record;
  info.stride = stride;
  return r.add(std::move(info));
}

FieldId fieldIdOf(std::string_view name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (size_t i = 0; i < r.fieldNames.size(); ++i) {
    if (r.fieldNames[i] == name) return static_cast<FieldId>(i);
  }
  return kUnknownField;
}

std::string_view typeName(const Value& v) {
  switch (v.kind) {
    case Kind::Unset:
    case Kind::Missing:
      return "<no value>";
    case Kind::Nil:
      return "nil";
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "int";
    case Kind::Float:
      return "float64";
    case Kind::String:
      return "string";
    case Kind::Record:
    case Kind::Reference:
    case Kind::List:
      return typeInfo(v.type).name;
  }
  return "?";
}

bool isTrue(const Value& v) {
  switch (v.kind) {
    case Kind::Bool:
      return v.boolean;
    case Kind::Int:
      return v.integer != 0;
    case Kind::Float:
      return v.floating != 0;
    case Kind::String:
    case Kind::List:
      return v.size != 0;
    case Kind::Reference:
      return v.pointer != nullptr;
    case Kind::Record:
      return true;
    case Kind::Unset:
    case Kind::Missing:
    case Kind::Nil:
      return false;
  }
  return false;
}

Value listSlice(const Value& list, size_t from, size_t count) {
  Value v = list;
  // With a stride of 32, a from of 2 moves the pointer 64 bytes. A null pointer stays null, and
  // the elements are shared, not copied.
  if (v.pointer != nullptr) {
    v.pointer = static_cast<const char*>(list.pointer) + from * detail::types[list.type].stride;
  }
  v.size = count;
  return v;
}

}  // namespace tmpl
