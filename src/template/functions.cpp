/*
 * Implements the functions that templates call and the lookup that finds them by name. Each body
 * reads its evaluated arguments from a span, writes its answer to result and returns true, or
 * returns ctx.fail, which stores the message and yields false. Bodies read their fixed arguments
 * without checking the count, so the caller must first enforce the counts and types declared in
 * kBuiltins. Text results are views into strings of the run's TextStore and hold only until the
 * store takes those strings back. The comparison functions all rest on equal and less.
 */
#include "template/functions.h"

#include <string>

#include "template/escapers.h"
#include "template/executor.h"
#include "template/record_model.h"
#include "template/value_format.h"

namespace tmpl {
namespace {

using Args = std::span<const Value>;

// ---- Built-ins ----

bool notFn(CallContext&, Args args, Value& result) {
  result = Value::of(!isTrue(args[0]));
  return true;
}

bool lenFn(CallContext& ctx, Args args, Value& result) {
  const Value& v = args[0];
  if (v.kind == Kind::String || v.isList()) {
    result = Value::of(static_cast<int64_t>(v.size));
    return true;
  }
  // A nil reference gets its own message and a missing value counts as nil. Other kinds, a
  // non-null reference included, fall through to the type message.
  if (v.kind == Kind::Reference && v.pointer == nullptr) return ctx.fail("len of nil pointer");
  if (v.kind == Kind::Nil || v.kind == Kind::Missing) return ctx.fail("len of untyped nil");
  return ctx.fail("len of type " + std::string(typeName(v)));
}

bool indexFn(CallContext& ctx, Args args, Value& result) {
  Value item = args[0];
  if (item.kind == Kind::Nil || item.kind == Kind::Missing) return ctx.fail("index of untyped nil");
  // Each index applies to the result of the one before, so index x 1 2 gives element 2 of element
  // 1 of x. With no index the item comes back unchanged.
  for (const Value& index : args.subspan(1)) {
    // A reference is followed only when another index is to be applied; one reached by the last
    // index is returned as it is.
    if (item.kind == Kind::Reference) {
      if (item.pointer == nullptr) return ctx.fail("index of nil pointer");
      item = Value::record(typeInfo(item.type).target, item.pointer);
    }
    if (item.kind != Kind::String && !item.isList()) {
      return ctx.fail("can't index item of type " + std::string(typeName(item)));
    }
    if (index.kind != Kind::Int) {
      if (index.isNilLike()) return ctx.fail("cannot index slice/array with nil");
      return ctx.fail("cannot index slice/array with type " + std::string(typeName(index)));
    }
    // For size 3 the indexes 0 to 2 pass, while 3 and -1 fail.
    if (index.integer < 0 || static_cast<uint64_t>(index.integer) >= item.size) {
      return ctx.fail("index out of range: " + std::to_string(index.integer));
    }
    size_t i = static_cast<size_t>(index.integer);
    if (item.kind == Kind::String) {
      // Indexing text gives a byte as an integer, not a character. The step through unsigned char
      // keeps byte 0xC3 at 195 where plain char is signed.
      item = Value::of(static_cast<int64_t>(static_cast<unsigned char>(item.chars[i])));
    } else {
      item = listElement(item, i);
    }
  }
  result = item;
  return true;
}

bool printFn(CallContext& ctx, Args args, Value& result) {
  std::string& out = ctx.newString();
  appendPrint(out, args);
  result = Value::of(std::string_view(out));
  return true;
}

bool printlnFn(CallContext& ctx, Args args, Value& result) {
  std::string& out = ctx.newString();
  appendPrintln(out, args);
  result = Value::of(std::string_view(out));
  return true;
}

// args[0] can be read as text only because the table declares that parameter as kText; the
// remaining arguments are the values to format.
bool printfFn(CallContext& ctx, Args args, Value& result) {
  std::string& out = ctx.newString();
  // A result longer than the run's bound on produced text fails the run,
  // so its making stops there.
  appendPrintf(out, args[0].string(), args.subspan(1), static_cast<size_t>(kMaxOutputBytes));
  result = Value::of(std::string_view(out));
  return true;
}

// The text the escapers work on: a single text argument as it is, else
// the arguments printed as print would.
std::string_view escaperInput(CallContext& ctx, Args args) {
  // No copy is made here: the view refers to the argument's own text, which must outlive the
  // escaping.
  if (args.size() == 1 && args[0].kind == Kind::String) return args[0].string();
  std::string& out = ctx.newString();
  for (size_t i = 0; i < args.size(); ++i) {
    bool text = args[i].kind == Kind::String;
    // A space goes only between two neighbours that are both not text: 1, 2, "a", 3 becomes "1
    // 2a3".
    if (i > 0 && !text && args[i - 1].kind != Kind::String) out += ' ';
    appendValue(out, args[i]);
  }
  return out;
}

template <void (*Escape)(std::string&, std::string_view)>
bool escaper(CallContext& ctx, Args args, Value& result) {
  std::string_view in = escaperInput(ctx, args);
  // The input may itself be a string of the store. This call still hands out a different one, and
  // since the store keeps strings behind pointers, growing it does not move the input.
  std::string& out = ctx.newString();
  Escape(out, in);
  result = Value::of(std::string_view(out));
  return true;
}

enum class Basic { None, Bool, Int, Float, String };

Basic basicKind(const Value& v) {
  switch (v.kind) {
    case Kind::Bool:
      return Basic::Bool;
    case Kind::Int:
      return Basic::Int;
    case Kind::Float:
      return Basic::Float;
    case Kind::String:
      return Basic::String;
    default:
      return Basic::None;
  }
}

// A nil reference is not counted here, because it still carries a type.
bool untypedNil(const Value& v) {
  return v.kind == Kind::Nil || v.kind == Kind::Missing || v.kind == Kind::Unset;
}

constexpr const char* kIncompatible = "incompatible types for comparison";
constexpr const char* kInvalidType = "invalid type for comparison";

// Equality of two values; false with an error message for kinds that
// cannot be compared.
bool equal(CallContext& ctx, const Value& a, const Value& b, bool& truth) {
  // Once either side is untyped nil the comparison cannot fail, whatever the other type is: it is
  // true exactly when both sides are nil-like.
  if (untypedNil(a) || untypedNil(b)) {
    truth = a.isNilLike() && b.isNilLike();
    return true;
  }
  // Nothing is converted for a comparison, so an Int against a Float is an error rather than
  // false.
  if (a.kind != b.kind || a.type != b.type) return ctx.fail(kIncompatible);
  switch (a.kind) {
    case Kind::Bool:
      truth = a.boolean == b.boolean;
      return true;
    case Kind::Int:
      truth = a.integer == b.integer;
      return true;
    case Kind::Float:
      truth = a.floating == b.floating;
      return true;
    case Kind::String:
      truth = a.string() == b.string();
      return true;
    case Kind::Reference:
      // References are equal when they point to the same object; the contents are not looked at.
      truth = a.pointer == b.pointer;
      return true;
    case Kind::Record: {
      const TypeInfo& info = typeInfo(a.type);
      // This leaves the switch and ends at the non-comparable error below.
      if (!info.comparable) break;
      truth = true;
      for (const FieldDescription& field : info.fields) {
        bool same = false;
        // Fields are compared in order up to the first difference. A field that cannot be compared
        // fails the whole comparison, but only if the loop gets that far.
        if (!equal(ctx, field.get(a.pointer), field.get(b.pointer), same)) return false;
        if (!same) {
          truth = false;
          break;
        }
      }
      return true;
    }
    default:
      break;
  }
  return ctx.fail("non-comparable type " + std::string(typeName(a)));
}

bool eqFn(CallContext& ctx, Args args, Value& result) {
  if (args.size() < 2) return ctx.fail("missing argument for comparison");
  // The first argument is tested against each other one until a match, so a bad type after the
  // match goes unnoticed: eq 1 1 "a" is true, while eq 1 "a" 1 fails.
  for (const Value& other : args.subspan(1)) {
    bool truth = false;
    if (!equal(ctx, args[0], other, truth)) return false;
    if (truth) {
      result = Value::of(true);
      return true;
    }
  }
  result = Value::of(false);
  return true;
}

bool neFn(CallContext& ctx, Args args, Value& result) {
  bool truth = false;
  if (!equal(ctx, args[0], args[1], truth)) return false;
  result = Value::of(!truth);
  return true;
}

// a < b for two ints, two floats or two texts.
bool less(CallContext& ctx, const Value& a, const Value& b, bool& truth) {
  Basic ka = basicKind(a);
  Basic kb = basicKind(b);
  // This test comes before the mismatch test, so a Bool against an Int reports an invalid type,
  // and an Int against a text reports incompatible types.
  if (ka == Basic::None || kb == Basic::None || ka == Basic::Bool || kb == Basic::Bool) {
    return ctx.fail(kInvalidType);
  }
  if (ka != kb) return ctx.fail(kIncompatible);
  switch (ka) {
    case Basic::Int:
      truth = a.integer < b.integer;
      return true;
    case Basic::Float:
      truth = a.floating < b.floating;
      return true;
    default:
      // Texts are ordered by byte value, without regard to language: "Z" comes before "a".
      truth = a.string() < b.string();
      return true;
  }
}

bool ltFn(CallContext& ctx, Args args, Value& result) {
  bool truth = false;
  if (!less(ctx, args[0], args[1], truth)) return false;
  result = Value::of(truth);
  return true;
}

bool leFn(CallContext& ctx, Args args, Value& result) {
  bool lt = false, eq = false;
  if (!less(ctx, args[0], args[1], lt)) return false;
  if (!lt && !equal(ctx, args[0], args[1], eq)) return false;
  result = Value::of(lt || eq);
  return true;
}

bool gtFn(CallContext& ctx, Args args, Value& result) {
  Value le;
  // On success leFn has stored a Bool in le, so its boolean member may be read; on failure the
  // message is already in ctx.
  if (!leFn(ctx, args, le)) return false;
  result = Value::of(!le.boolean);
  return true;
}

bool geFn(CallContext& ctx, Args args, Value& result) {
  Value lt;
  if (!ltFn(ctx, args, lt)) return false;
  result = Value::of(!lt.boolean);
  return true;
}

bool callFn(CallContext& ctx, Args args, Value& result) {
  (void)result;
  if (untypedNil(args[0])) return ctx.fail("call of nil");
  // Records hold no functions, so nothing a template reaches can be called.
  return ctx.fail("non-function of type " + std::string(typeName(args[0])));
}

constexpr ParamType kAny = ParamType::any();
constexpr ParamType kText = ParamType::text();

// Columns are name, body, number of fixed parameters, whether more may follow, and parameter
// types. The entries with a Special have no body, so a caller must look at special before calling
// body.
const Function kBuiltins[] = {
    {"and", nullptr, 1, true, {kAny}, Special::And},
    {"or", nullptr, 1, true, {kAny}, Special::Or},
    {"not", notFn, 1, false, {kAny}},
    {"len", lenFn, 1, false, {kAny}},
    {"index", indexFn, 1, true, {kAny}},
    {"print", printFn, 0, true, {}},
    {"printf", printfFn, 1, true, {kText}},
    {"println", printlnFn, 0, true, {}},
    {"eq", eqFn, 1, true, {kAny}},
    {"ne", neFn, 2, false, {kAny, kAny}},
    {"lt", ltFn, 2, false, {kAny, kAny}},
    {"le", leFn, 2, false, {kAny, kAny}},
    {"gt", gtFn, 2, false, {kAny, kAny}},
    {"ge", geFn, 2, false, {kAny, kAny}},
    {"html", escaper<appendHtmlBuiltinEscaped>, 0, true, {}},
    {"js", escaper<appendJsEscaped>, 0, true, {}},
    {"urlquery", escaper<appendQueryEscaped>, 0, true, {}},
    {"call", callFn, 1, true, {kAny}},
};

}  // namespace

// Returns a pointer into registered or into the static table, so a registered function must stay
// in place while the result is used. Searching registered first lets it override a built-in.
const Function* findFunction(std::string_view name, std::span<const Function> registered) {
  for (const Function& f : registered) {
    if (f.name == name) return &f;
  }
  for (const Function& f : kBuiltins) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::string_view paramTypeName(ParamType type) {
  switch (type.shape) {
    case ParamType::Shape::Any:
      return "any value";
    case ParamType::Shape::Text:
      return "string";
    case ParamType::Shape::Int:
      return "int";
    case ParamType::Shape::Typed:
      return typeInfo(type.type).name;
  }
  return "?";
}

}  // namespace tmpl
