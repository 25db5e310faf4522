/*
 * Implements the functions that templates call and lists them in one table with their parameter
 * counts and types. The executor checks an argument list against that table before it calls a
 * body, so the bodies read args by position without checks. A body puts its answer in result and
 * returns true, or returns what ctx.fail gives. Text it builds goes into a string of the context,
 * because the value handed back only views it.
 */
#include "site/site_functions.h"

#include <string>
#include <vector>

#include "site/record_types.h"
#include "site/styles.h"
#include "template/record_model.h"
#include "text/format_date.h"
#include "text/html_escape.h"

namespace {

using tmpl::CallContext;
using tmpl::Value;
using Args = std::span<const Value>;

// Moves finished text into a string the context owns and views that one. A view of the parameter
// itself would dangle as soon as this returns.
Value storeString(CallContext& ctx, std::string text) {
  std::string& stored = ctx.newString();
  stored = std::move(text);
  return Value::of(std::string_view(stored));
}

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

// Joins the blocks in order with nothing between them. The first pass finds the total size and
// whether a join is needed: with "", "ab", "" the result just views "ab", with "ab", "cde" five
// bytes are reserved and copied, and with no text at all it is empty.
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
  // The title counts twice because a figure prints it twice, and the outer doubling leaves space
  // for escapes. A URL of 50 bytes and a title of 20 reserve 400 + 2 * (50 + 40) = 580.
  out.reserve(400 + 2 * (image.ImageURL.size() + 2 * image.Title.size()));
  appendImageHTML(out, image, args[1].string());
  result = Value::of(std::string_view(out));
  return true;
}

// The entries from position start on; empty when start is past the end.
bool sliceFrom(CallContext& ctx, Args args, Value& result) {
  int64_t start = args[1].integer;
  if (start < 0) return ctx.fail("negative start position " + std::to_string(start));
  // The cast is sound because negative values have been refused. For three entries, start 1 leaves
  // two, and start 5 is cut to 3, which leaves none and keeps the subtraction below from wrapping.
  size_t from =
      static_cast<uint64_t>(start) >= args[0].size ? args[0].size : static_cast<size_t>(start);
  result = listSlice(args[0], from, args[0].size - from);
  return true;
}

// The first limit entries; all of them when limit is at least the length.
bool truncateTo(CallContext& ctx, Args args, Value& result) {
  int64_t limit = args[1].integer;
  if (limit < 0) return ctx.fail("negative limit " + std::to_string(limit));
  // Shortening this copy of the value leaves the caller's list at its full length.
  result = args[0];
  if (static_cast<uint64_t>(limit) < result.size) result.size = static_cast<size_t>(limit);
  return true;
}

// Adds as unsigned, since signed overflow is undefined in C++: the largest integer plus 1 gives
// the smallest.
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

std::vector<tmpl::Function> siteFunctionTable() {
  const SiteTypes& types = siteTypes();
  using P = tmpl::ParamType;
  const P text = P::text();
  const P integer = P::integer();
  const P image = P::of(types.image);
  const P images = P::of(types.imageList);
  const P metas = P::of(types.metaList);
  const P strings = P::of(tmpl::kTextListType);
  // A row holds name, body, parameter count, whether further arguments are allowed, and the
  // parameter types; count and types must agree. One body can serve two rows, where the list type
  // alone decides which records are accepted.
  return {
      {"safe", safe, 1, false, {text}},
      {"htmlEscape", htmlEscapeFn, 1, false, {text}},
      {"renderCompleteArticle", renderCompleteArticle, 4, false, {strings, images, text, text}},
      {"renderParagraph", renderParagraph, 2, false, {text, text}},
      {"renderImageWithCaption", renderImageWithCaption, 2, false, {image, text}},
      {"slice", sliceFrom, 2, false, {images, integer}},
      {"sliceArticles", sliceFrom, 2, false, {metas, integer}},
      {"truncateImages", truncateTo, 2, false, {images, integer}},
      {"truncateArticles", truncateTo, 2, false, {metas, integer}},
      {"add", add, 2, false, {integer, integer}},
      {"formatDate", formatDateFn, 1, false, {text}},
  };
}

}  // namespace

std::span<const tmpl::Function> siteFunctions() {
  // Built by the first call and kept until the program ends, so the spans handed out stay valid.
  static const std::vector<tmpl::Function> table = siteFunctionTable();
  return table;
}
