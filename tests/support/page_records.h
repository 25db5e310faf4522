// Test support for the template engine's own tests: record types of the
// tests' own, described to the engine the way a caller describes its
// records, and two small functions registered the way a caller registers
// its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "template/functions.h"
#include "template/record_model.h"
#include "template/value.h"

namespace testing_support {

// A picture and its caption. Records of it compare field by field.
struct Photo {
  std::string url;
  std::string title;
};

// A link to another page; comparable too.
struct Link {
  std::string slug;
  std::string title;
  std::string keyword;
};

// What the tests' templates render: texts it owns and texts it borrows,
// flags, lists of texts and of records, and a reference that may be
// absent. It holds lists, so it does not compare.
struct Page {
  std::string title;
  std::string_view site;
  std::string_view author;
  bool hasBlocks = false;
  bool hasLinks = false;
  std::vector<std::string> blocks;
  std::vector<Photo> photos;
  std::vector<Link> links;
  const Photo* cover = nullptr;
};

template <class Record>
const Record& recordAt(const void* p) {
  return *static_cast<const Record*>(p);
}

struct PageTypes {
  tmpl::TypeId photo;
  tmpl::TypeId photoRef;  // *Photo
  tmpl::TypeId photos;    // []Photo
  tmpl::TypeId link;
  tmpl::TypeId links;  // []Link
  tmpl::TypeId page;
};

// The types, described on first use: before any template that selects
// their fields is parsed.
inline const PageTypes& pageTypes() {
  using tmpl::Value;
  static const PageTypes types = [] {
    static const tmpl::FieldDescription photoFields[] = {
        {"URL", [](const void* p) { return Value::of(std::string_view(recordAt<Photo>(p).url)); }},
        {"Title",
         [](const void* p) { return Value::of(std::string_view(recordAt<Photo>(p).title)); }},
    };
    static const tmpl::FieldDescription linkFields[] = {
        {"Slug", [](const void* p) { return Value::of(std::string_view(recordAt<Link>(p).slug)); }},
        {"Title",
         [](const void* p) { return Value::of(std::string_view(recordAt<Link>(p).title)); }},
        {"Keyword",
         [](const void* p) { return Value::of(std::string_view(recordAt<Link>(p).keyword)); }},
    };
    static const tmpl::FieldDescription pageFields[] = {
        {"Title",
         [](const void* p) { return Value::of(std::string_view(recordAt<Page>(p).title)); }},
        {"Site", [](const void* p) { return Value::of(recordAt<Page>(p).site); }},
        {"Author", [](const void* p) { return Value::of(recordAt<Page>(p).author); }},
        {"HasBlocks", [](const void* p) { return Value::of(recordAt<Page>(p).hasBlocks); }},
        {"HasLinks", [](const void* p) { return Value::of(recordAt<Page>(p).hasLinks); }},
        {"Blocks",
         [](const void* p) {
           return Value::of(std::span<const std::string>(recordAt<Page>(p).blocks));
         }},
        {"Photos",
         [](const void* p) {
           const std::vector<Photo>& l = recordAt<Page>(p).photos;
           return Value::list(pageTypes().photos, l.data(), l.size());
         }},
        {"Links",
         [](const void* p) {
           const std::vector<Link>& l = recordAt<Page>(p).links;
           return Value::list(pageTypes().links, l.data(), l.size());
         }},
        {"Cover",
         [](const void* p) {
           return Value::reference(pageTypes().photoRef, recordAt<Page>(p).cover);
         }},
    };
    PageTypes t;
    t.photo = tmpl::describeRecord({"Photo", photoFields, true});
    t.photoRef = tmpl::describeReference(t.photo);
    t.photos = tmpl::describeList(t.photo, sizeof(Photo));
    t.link = tmpl::describeRecord({"Link", linkFields, true});
    t.links = tmpl::describeList(t.link, sizeof(Link));
    t.page = tmpl::describeRecord({"Page", pageFields, false});
    return t;
  }();
  return types;
}

inline tmpl::Value valueOf(const Page& page) {
  return tmpl::Value::record(pageTypes().page, &page);
}

// "add": the sum of two integers, wrapping around as 64-bit integers do.
// "drop": the photos of a list from a position on, none when it is past
// the end; a negative position fails.
inline std::span<const tmpl::Function> pageFunctions() {
  using Args = std::span<const tmpl::Value>;
  static const std::vector<tmpl::Function> functions = [] {
    auto add = [](tmpl::CallContext&, Args args, tmpl::Value& result) {
      result = tmpl::Value::of(static_cast<int64_t>(static_cast<uint64_t>(args[0].integer) +
                                                    static_cast<uint64_t>(args[1].integer)));
      return true;
    };
    auto drop = [](tmpl::CallContext& ctx, Args args, tmpl::Value& result) {
      int64_t start = args[1].integer;
      if (start < 0) return ctx.fail("negative start " + std::to_string(start));
      size_t from =
          static_cast<uint64_t>(start) >= args[0].size ? args[0].size : static_cast<size_t>(start);
      result = tmpl::listSlice(args[0], from, args[0].size - from);
      return true;
    };
    using P = tmpl::ParamType;
    return std::vector<tmpl::Function>{
        {"add", add, 2, false, {P::integer(), P::integer()}},
        {"drop", drop, 2, false, {P::of(pageTypes().photos), P::integer()}},
    };
  }();
  return functions;
}

}  // namespace testing_support
