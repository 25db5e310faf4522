#include "template/functions.h"

#include <string>

#include "template/escapers.h"
#include "template/executor.h"
#include "template/record_model.h"
#include "template/styles.h"
#include "template/value_format.h"
#include "text/format_date.h"
#include "text/html_escape.h"

namespace tmpl {
namespace {

using Args = std::span<const Value>;

Value storeString(CallContext& ctx, std::string text) {
  std::string& stored = ctx.newString();
  stored = std::move(text);
  return Value::of(std::string_view(stored));
}

// ---- Registered functions ----

bool safe(CallContext&, Args args, Value& result) {
  result = args[0];
  return true;
}

bool htmlEscapeFn(CallContext& ctx, Args args, Value& result) {
  std::string_view s = args[0].string();
  if (!hasHtmlSpecial(s)) {
    result = args[0];  // nothing to escape: no copy
    return true;
  }
  std::string& out = ctx.newString();
  appendHtmlEscaped(out, s);
  result = Value::of(std::string_view(out));
  return true;
}

bool renderCompleteArticle(CallContext& ctx, Args args, Value& result) {
  std::span<const std::string> blocks = args[0].strings();
  const std::string* only = nullptr;
  size_t nonEmpty = 0;
  size_t total = 0;
  for (const std::string& b : blocks) {
    if (b.empty()) continue;
    only = &b;
    ++nonEmpty;
    total += b.size();
  }
  if (nonEmpty <= 1) {
    result = Value::of(only ? std::string_view(*only) : std::string_view());
    return true;
  }
  std::string& out = ctx.newString();
  out.reserve(total);
  for (const std::string& b : blocks) out += b;
  result = Value::of(std::string_view(out));
  return true;
}

bool renderParagraph(CallContext&, Args args, Value& result) {
  result = args[0];
  return true;
}

bool renderImageWithCaption(CallContext& ctx, Args args, Value& result) {
  std::string& out = ctx.newString();
  const Image& image = args[0].as<Image>();
  out.reserve(400 + 2 * (image.ImageURL.size() + 2 * image.Title.size()));
  appendImageHTML(out, image, args[1].string());
  result = Value::of(std::string_view(out));
  return true;
}

// The entries from position start on; empty when start is past the end.
bool sliceFrom(CallContext& ctx, Args args, Value& result) {
  int64_t start = args[1].integer;
  if (start < 0) return ctx.fail("negative start position " + std::to_string(start));
  result = args[0];
  size_t from =
      static_cast<uint64_t>(start) >= result.size ? result.size : static_cast<size_t>(start);
  result.pointer = args[0].kind == Kind::ImageList
                       ? static_cast<const void*>(args[0].images().data() + from)
                       : static_cast<const void*>(args[0].metas().data() + from);
  result.size -= from;
  return true;
}

// The first limit entries; all of them when limit is at least the length.
bool truncateTo(CallContext& ctx, Args args, Value& result) {
  int64_t limit = args[1].integer;
  if (limit < 0) return ctx.fail("negative limit " + std::to_string(limit));
  result = args[0];
  if (static_cast<uint64_t>(limit) < result.size) result.size = static_cast<size_t>(limit);
  return true;
}

bool add(CallContext&, Args args, Value& result) {
  // Wraps around on overflow, as 64-bit integers do.
  result = Value::of(static_cast<int64_t>(static_cast<uint64_t>(args[0].integer) +
                                          static_cast<uint64_t>(args[1].integer)));
  return true;
}

bool formatDateFn(CallContext& ctx, Args args, Value& result) {
  result = storeString(ctx, formatDate(args[0].string()));
  return true;
}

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
  if (v.kind == Kind::ImageRef && v.pointer == nullptr) return ctx.fail("len of nil pointer");
  if (v.kind == Kind::Nil || v.kind == Kind::Missing) return ctx.fail("len of untyped nil");
  return ctx.fail("len of type " + std::string(typeName(v.kind)));
}

bool indexFn(CallContext& ctx, Args args, Value& result) {
  Value item = args[0];
  if (item.kind == Kind::Nil || item.kind == Kind::Missing) return ctx.fail("index of untyped nil");
  for (const Value& index : args.subspan(1)) {
    if (item.kind == Kind::ImageRef) {
      if (item.pointer == nullptr) return ctx.fail("index of nil pointer");
      item.kind = Kind::Image;
    }
    if (item.kind != Kind::String && !item.isList()) {
      return ctx.fail("can't index item of type " + std::string(typeName(item.kind)));
    }
    if (index.kind != Kind::Int) {
      if (index.isNilLike()) return ctx.fail("cannot index slice/array with nil");
      return ctx.fail("cannot index slice/array with type " + std::string(typeName(index.kind)));
    }
    if (index.integer < 0 || static_cast<uint64_t>(index.integer) >= item.size) {
      return ctx.fail("index out of range: " + std::to_string(index.integer));
    }
    size_t i = static_cast<size_t>(index.integer);
    if (item.kind == Kind::String) {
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
  if (args.size() == 1 && args[0].kind == Kind::String) return args[0].string();
  std::string& out = ctx.newString();
  for (size_t i = 0; i < args.size(); ++i) {
    bool text = args[i].kind == Kind::String;
    if (i > 0 && !text && args[i - 1].kind != Kind::String) out += ' ';
    appendValue(out, args[i]);
  }
  return out;
}

template <void (*Escape)(std::string&, std::string_view)>
bool escaper(CallContext& ctx, Args args, Value& result) {
  std::string_view in = escaperInput(ctx, args);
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

bool untypedNil(const Value& v) {
  return v.kind == Kind::Nil || v.kind == Kind::Missing || v.kind == Kind::Unset;
}

constexpr const char* kIncompatible = "incompatible types for comparison";
constexpr const char* kInvalidType = "invalid type for comparison";

// Equality of two values; false with an error message for kinds that
// cannot be compared.
bool equal(CallContext& ctx, const Value& a, const Value& b, bool& truth) {
  if (untypedNil(a) || untypedNil(b)) {
    truth = a.isNilLike() && b.isNilLike();
    return true;
  }
  if (a.kind != b.kind) return ctx.fail(kIncompatible);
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
    case Kind::ImageRef:
      truth = a.pointer == b.pointer;
      return true;
    case Kind::Image: {
      const Image& x = a.as<Image>();
      const Image& y = b.as<Image>();
      truth = x.ImageURL == y.ImageURL && x.Title == y.Title;
      return true;
    }
    case Kind::ArticleMeta: {
      const ArticleMeta& x = a.as<ArticleMeta>();
      const ArticleMeta& y = b.as<ArticleMeta>();
      truth = x.Slug == y.Slug && x.Title == y.Title && x.Keyword == y.Keyword;
      return true;
    }
    default:
      return ctx.fail("non-comparable type " + std::string(typeName(a.kind)));
  }
}

bool eqFn(CallContext& ctx, Args args, Value& result) {
  if (args.size() < 2) return ctx.fail("missing argument for comparison");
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
  return ctx.fail("non-function of type " + std::string(typeName(args[0].kind)));
}

using P = ParamType;

// Registered functions come first, so that they win over a built-in of the
// same name.
const Function kFunctions[] = {
    {"safe", safe, 1, false, {P::Text}},
    {"htmlEscape", htmlEscapeFn, 1, false, {P::Text}},
    {"renderCompleteArticle",
     renderCompleteArticle,
     4,
     false,
     {P::StringList, P::ImageList, P::Text, P::Text}},
    {"renderParagraph", renderParagraph, 2, false, {P::Text, P::Text}},
    {"renderImageWithCaption", renderImageWithCaption, 2, false, {P::Image, P::Text}},
    {"slice", sliceFrom, 2, false, {P::ImageList, P::Int}},
    {"sliceArticles", sliceFrom, 2, false, {P::MetaList, P::Int}},
    {"truncateImages", truncateTo, 2, false, {P::ImageList, P::Int}},
    {"truncateArticles", truncateTo, 2, false, {P::MetaList, P::Int}},
    {"add", add, 2, false, {P::Int, P::Int}},
    {"formatDate", formatDateFn, 1, false, {P::Text}},
    // Built-ins
    {"and", nullptr, 1, true, {P::Any}, Special::And},
    {"or", nullptr, 1, true, {P::Any}, Special::Or},
    {"not", notFn, 1, false, {P::Any}},
    {"len", lenFn, 1, false, {P::Any}},
    {"index", indexFn, 1, true, {P::Any}},
    {"print", printFn, 0, true, {}},
    {"printf", printfFn, 1, true, {P::Text}},
    {"println", printlnFn, 0, true, {}},
    {"eq", eqFn, 1, true, {P::Any}},
    {"ne", neFn, 2, false, {P::Any, P::Any}},
    {"lt", ltFn, 2, false, {P::Any, P::Any}},
    {"le", leFn, 2, false, {P::Any, P::Any}},
    {"gt", gtFn, 2, false, {P::Any, P::Any}},
    {"ge", geFn, 2, false, {P::Any, P::Any}},
    {"html", escaper<appendHtmlBuiltinEscaped>, 0, true, {}},
    {"js", escaper<appendJsEscaped>, 0, true, {}},
    {"urlquery", escaper<appendQueryEscaped>, 0, true, {}},
    {"call", callFn, 1, true, {P::Any}},
};

}  // namespace

const Function* findFunction(std::string_view name) {
  for (const Function& f : kFunctions) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::string_view paramTypeName(ParamType type) {
  switch (type) {
    case ParamType::Any:
      return "any value";
    case ParamType::Text:
      return "string";
    case ParamType::Int:
      return "int";
    case ParamType::Image:
      return "Image";
    case ParamType::StringList:
      return "[]string";
    case ParamType::ImageList:
      return "[]Image";
    case ParamType::MetaList:
      return "[]ArticleMeta";
  }
  return "?";
}

}  // namespace tmpl
