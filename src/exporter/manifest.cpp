/*
 * Turns a Manifest into JSON text and back. Writing appends strings and checks nothing. Reading
 * parses the text with RapidJSON, then takes each field through small typed getters that report
 * the first one missing or of the wrong kind; entries are also checked for name, size and hash,
 * and a Manifest comes back only when everything passed. Both directions spell the keys out
 * separately and share kManifestFormat, so a change of layout has to be made on both sides.
 */
#include "exporter/manifest.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <set>

#include "base/platform.h"
#include "exporter/content_hash.h"
#include "text/text.h"

namespace {

// manifestJson writes this number and parseManifest accepts no other, so raising it makes
// manifests written before the change unreadable.
constexpr int64_t kManifestFormat = 1;

// Names accepted as they stand. index.html would also pass by its ending; the others pass
// isSiteFileName only through this list.
constexpr std::string_view kFixedNames[] = {"index.html", "sitemap.xml", "robots.txt",
                                            "ars.js",     "head1.js",    "head2.js"};

// The size test has to come first: for a shorter text the unsigned subtraction would wrap around
// and substr would throw.
bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Letter case counts: "a.html" has a type, "A.HTML" gives "".
std::string_view contentTypeFor(std::string_view name) {
  if (endsWith(name, ".html")) return "text/html; charset=utf-8";
  if (endsWith(name, ".xml")) return "text/xml; charset=utf-8";
  if (endsWith(name, ".txt")) return "text/plain; charset=utf-8";
  if (endsWith(name, ".js")) return "text/javascript; charset=utf-8";
  return "";
}

// Cheap checks run first: special names, then forbidden bytes, then the known names or the page
// ending, and last the platform's own rules for file names.
bool isSiteFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Taken as unsigned so that the bytes of UTF-8 letters are 0x80 and up; as signed chars they
  // could be negative and fail the test for control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  }
  bool known = false;
  for (std::string_view fixed : kFixedNames) known = known || name == fixed;
  // The length test refuses a bare ".html" of 5 bytes; "a.html" with 6 is the shortest page name
  // to pass.
  if (!known && !(endsWith(name, ".html") && name.size() > 5)) return false;
  std::string reason;
  // The reason is required by the call but dropped here, since callers learn only yes or no.
  return platform::isStorableFileName(name, &reason);
}

std::string manifestJson(const Manifest& manifest) {
  std::string json;
  json.append("{\n  \"format\": ").append(std::to_string(kManifestFormat));
  json.append(",\n  \"hash\": \"xxh3-128\"");
  json.append(",\n  \"run\": \"").append(escapeJSON(manifest.run)).append("\"");
  json.append(",\n  \"bucket\": \"").append(escapeJSON(manifest.bucket));
  json.append("\",\n  \"foldering\": \"").append(escapeJSON(manifest.foldering));
  json.append("\",\n  \"files\": [");
  for (size_t i = 0; i < manifest.files.size(); ++i) {
    const ManifestEntry& file = manifest.files[i];
    // The separator goes before each entry, so no comma follows the last one, which JSON would not
    // allow.
    json.append(i == 0 ? "\n" : ",\n");
    json.append("    {\"path\": \"").append(escapeJSON(file.path));
    json.append("\", \"size\": ").append(std::to_string(file.size));
    json.append(", \"modified_ns\": ").append(std::to_string(file.modifiedNs));
    // Goes in without escaping, so the entry has to hold a plain content hash.
    json.append(", \"hash\": \"").append(file.hash);
    json.append("\", \"type\": \"").append(escapeJSON(file.type)).append("\"}");
  }
  // An empty list closes on its opening line as "[]"; otherwise the bracket gets a line of its
  // own.
  json.append(manifest.files.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return json;
}

namespace {

using Value = rapidjson::Value;

// The pointer leads into the parsed document and is valid only while that lives. `object` must
// already be known to be a JSON object, since FindMember asserts it.
Result<const Value*> member(const Value& object, const char* key, std::string_view where) {
  const auto found = object.FindMember(key);
  if (found == object.MemberEnd()) {
    return fail(std::string(where) + " has no \"" + key + "\"");
  }
  return &found->value;
}

Result<std::string> stringMember(const Value& object, const char* key, std::string_view where) {
  Result<const Value*> value = member(object, key, where);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->IsString()) return fail(std::string(where) + ": \"" + key + "\" is not a string");
  // Built with the length, so a string holding an escaped zero character is not cut there.
  return std::string((*value)->GetString(), (*value)->GetStringLength());
}

Result<int64_t> integerMember(const Value& object, const char* key, std::string_view where) {
  Result<const Value*> value = member(object, key, where);
  if (!value) return std::unexpected(value.error());
  // Refuses numbers written as 5.0 or 5e3, which are read as doubles, and integers beyond the
  // int64_t range.
  if (!(*value)->IsInt64()) {
    return fail(std::string(where) + ": \"" + key + "\" is not an integer");
  }
  return (*value)->GetInt64();
}

// `index` counts from 0 while messages count from 1, so index 0 is reported as "file 1".
Result<ManifestEntry> parseEntry(const Value& value, size_t index) {
  const std::string where = "file " + std::to_string(index + 1);
  if (!value.IsObject()) return fail(where + " is not an object");
  ManifestEntry entry;
  Result<std::string> path = stringMember(value, "path", where);
  if (!path) return std::unexpected(path.error());
  entry.path = std::move(*path);
  // A path from the manifest has to pass the same name rule as the program's own files:
  // "../a.html" is refused for its slash. The name is escaped in the message because it may hold
  // control characters.
  if (!isSiteFileName(entry.path)) {
    return fail(where + " is named \"" + escapeJSON(entry.path) +
                "\", which is no file this program writes in a site folder");
  }
  Result<int64_t> size = integerMember(value, "size", where);
  if (!size) return std::unexpected(size.error());
  if (*size < 0) return fail(where + ": \"size\" is negative");
  entry.size = *size;
  Result<int64_t> modified = integerMember(value, "modified_ns", where);
  if (!modified) return std::unexpected(modified.error());
  entry.modifiedNs = *modified;
  Result<std::string> hash = stringMember(value, "hash", where);
  if (!hash) return std::unexpected(hash.error());
  if (!isContentHash(*hash)) return fail(where + ": \"hash\" is not a content hash");
  entry.hash = std::move(*hash);
  Result<std::string> type = stringMember(value, "type", where);
  if (!type) return std::unexpected(type.error());
  entry.type = std::move(*type);
  return entry;
}

}  // namespace

// The first error ends the reading, and no partly filled manifest is returned. Keys that are not
// asked for are ignored.
Result<Manifest> parseManifest(std::string_view json) {
  rapidjson::Document document;
  // A manifest is read from disk and may hold anything: the parser keeps
  // its own stack, so no nesting runs out of the thread's, and numbers are
  // read the quick way (every number the manifest knows is an integer; the
  // library's precise conversion reads out of bounds on some long ones).
  document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
  if (document.HasParseError()) {
    return fail(std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                " at offset " + std::to_string(document.GetErrorOffset()));
  }
  // Has to come before the first member lookup, which needs an object.
  if (!document.IsObject()) return fail("not a JSON object");
  Result<int64_t> format = integerMember(document, "format", "the manifest");
  if (!format) return std::unexpected(format.error());
  // Checked before the other fields, so a manifest of another format is reported as such and not
  // as lacking some field.
  if (*format != kManifestFormat) {
    return fail("format " + std::to_string(*format) + " is not known");
  }
  Manifest manifest;
  Result<std::string> run = stringMember(document, "run", "the manifest");
  if (!run) return std::unexpected(run.error());
  manifest.run = std::move(*run);
  Result<std::string> bucket = stringMember(document, "bucket", "the manifest");
  if (!bucket) return std::unexpected(bucket.error());
  manifest.bucket = std::move(*bucket);
  Result<std::string> foldering = stringMember(document, "foldering", "the manifest");
  if (!foldering) return std::unexpected(foldering.error());
  manifest.foldering = std::move(*foldering);
  Result<const Value*> files = member(document, "files", "the manifest");
  if (!files) return std::unexpected(files.error());
  if (!(*files)->IsArray()) return fail("\"files\" is not a list");
  std::set<std::string> keys;
  for (rapidjson::SizeType i = 0; i < (*files)->Size(); ++i) {
    Result<ManifestEntry> entry = parseEntry((**files)[i], i);
    if (!entry) return std::unexpected(entry.error());
    // Two entries for one file (also by another letter case, where the
    // system ignores it) cannot both describe it.
    if (!keys.insert(platform::fileNameKey(entry->path)).second) {
      return fail("file " + std::to_string(i + 1) + " names \"" + escapeJSON(entry->path) +
                  "\" again");
    }
    manifest.files.push_back(std::move(*entry));
  }
  return manifest;
}
