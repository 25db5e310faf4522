// config.json is decoded with a SAX reader so that every token's JSON type
// is seen as written: 5000.0, 5e3 and "5000" are refused for an integer.

#include "main/config.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <array>
#include <charconv>
#include <vector>

#include "base/key_match.h"

namespace {

enum class FieldKind { Integer, String, Boolean, ExportRecord, MemoryRecord };

struct Field {
  std::string_view key;
  FieldKind kind;
  void* target;
};

// The fields of one JSON object level, in record order.
struct Record {
  std::string_view path;  // prefix for messages: "" or "export." or "memory."
  std::vector<Field> fields;
  std::vector<std::string_view> keys;
};

Record makeRecord(std::string_view path, std::vector<Field> fields) {
  Record record{path, std::move(fields), {}};
  for (const Field& field : record.fields) record.keys.push_back(field.key);
  return record;
}

const char* kindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Integer:
      return "an integer";
    case FieldKind::String:
      return "a string";
    case FieldKind::Boolean:
      return "true or false";
    case FieldKind::ExportRecord:
    case FieldKind::MemoryRecord:
      return "an object";
  }
  return "a value";
}

class ConfigHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ConfigHandler> {
 public:
  explicit ConfigHandler(Config& config)
      : root_(makeRecord("", {{"split_size", FieldKind::Integer, &config.SplitSize},
                              {"worker_count", FieldKind::Integer, &config.WorkerCount},
                              {"template", FieldKind::String, &config.Template},
                              {"export_folder", FieldKind::String, &config.ExportFolder},
                              {"data_folder", FieldKind::String, &config.DataFolder},
                              {"inject_folder", FieldKind::String, &config.InjectFolder},
                              {"export", FieldKind::ExportRecord, nullptr},
                              {"memory", FieldKind::MemoryRecord, nullptr},
                              {"storage_endpoint", FieldKind::String, &config.StorageEndpoint},
                              {"random_seed", FieldKind::Integer, &config.RandomSeed}})),
        export_(makeRecord(
            "export.", {{"generate_sitemap", FieldKind::Boolean, &config.Export.GenerateSitemap},
                        {"generate_index", FieldKind::Boolean, &config.Export.GenerateIndex},
                        {"generate_about", FieldKind::Boolean, &config.Export.GenerateAbout},
                        {"related_articles_count", FieldKind::Integer, &config.Export.RelatedCount},
                        {"concurrent_sites", FieldKind::Integer, &config.Export.ConcurrentSites},
                        {"manifest", FieldKind::Boolean, &config.Export.Manifest},
                        {"remove_stale", FieldKind::Boolean, &config.Export.RemoveStale}})),
        memory_(makeRecord("memory.",
                           {{"batch_size", FieldKind::Integer, &config.Memory.BatchSize}})) {}

  const std::string& error() const { return error_; }

  bool Null() {
    if (skipping()) return true;
    if (open_.empty()) return true;  // a document of null decodes to nothing
    pending_ = nullptr;              // null leaves the field as it is
    return true;
  }
  bool Bool(bool value) {
    if (skipping()) return true;
    if (!accept("a boolean", FieldKind::Boolean)) return false;
    if (pending_ != nullptr) *static_cast<bool*>(pending_->target) = value;
    pending_ = nullptr;
    return true;
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    if (skipping()) return true;
    std::string_view number(text, length);
    if (!accept("a number", FieldKind::Integer)) return false;
    if (pending_ == nullptr) return true;
    if (number.find_first_of(".eE") != std::string_view::npos) {
      return refuse(fieldName() + ": expected an integer, found the number " + std::string(number));
    }
    int64_t value = 0;
    auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (status != std::errc() || end != number.data() + number.size()) {
      return refuse(fieldName() + ": the number " + std::string(number) +
                    " is outside the 64-bit integer range");
    }
    *static_cast<int64_t*>(pending_->target) = value;
    pending_ = nullptr;
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (skipping()) return true;
    if (!accept("a string", FieldKind::String)) return false;
    if (pending_ != nullptr) static_cast<std::string*>(pending_->target)->assign(text, length);
    pending_ = nullptr;
    return true;
  }
  bool StartObject() {
    if (skipping()) return ++skipDepth_, true;
    if (open_.empty()) {
      open_.push_back(&root_);
      return true;
    }
    if (pending_ == nullptr) return ++skipDepth_, true;  // an unknown key's object
    if (pending_->kind == FieldKind::ExportRecord) {
      open_.push_back(&export_);
    } else if (pending_->kind == FieldKind::MemoryRecord) {
      open_.push_back(&memory_);
    } else {
      return wrongType("an object");
    }
    pending_ = nullptr;
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (skipping()) return true;
    const Record& record = *open_.back();
    int index = matchKey(record.keys, std::string_view(text, length));
    pending_ = index < 0 ? nullptr : &record.fields[static_cast<size_t>(index)];
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    if (skipping()) return --skipDepth_, true;
    open_.pop_back();
    return true;
  }
  bool StartArray() {
    if (skipping()) return ++skipDepth_, true;
    if (open_.empty()) return refuse("the document must be a JSON object, found an array");
    if (pending_ == nullptr) return ++skipDepth_, true;  // an unknown key's array
    return wrongType("an array");
  }
  bool EndArray(rapidjson::SizeType) {
    --skipDepth_;
    return true;
  }

 private:
  bool skipping() const { return skipDepth_ > 0; }

  // Checks a scalar token against the field it belongs to. Values of
  // unknown keys are accepted and ignored.
  bool accept(const char* found, FieldKind wanted) {
    if (open_.empty()) {
      return refuse(std::string("the document must be a JSON object, found ") + found);
    }
    if (pending_ == nullptr) return true;
    if (pending_->kind != wanted) return wrongType(found);
    return true;
  }

  std::string fieldName() const {
    return std::string(open_.back()->path) + std::string(pending_->key);
  }

  bool wrongType(const char* found) {
    return refuse(fieldName() + ": expected " + kindName(pending_->kind) + ", found " + found);
  }

  bool refuse(std::string message) {
    error_ = std::move(message);
    return false;
  }

  Record root_;
  Record export_;
  Record memory_;
  std::vector<const Record*> open_;  // the objects entered, innermost last
  const Field* pending_ = nullptr;   // the field the next value belongs to
  int skipDepth_ = 0;                // nesting inside a value that is ignored
  std::string error_;
};

// The value of four hex digits at text[at], or -1.
int hex4At(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A \u escape of a UTF-16 surrogate without its partner is legal JSON
// text, which the reader refuses. Each such escape is rewritten in place as
// the escape of U+FFFD, the replacement character; being as long as the
// escape it replaces, it leaves every offset of a message unchanged.
std::string withLoneSurrogatesReplaced(std::string_view json) {
  std::string text(json);
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!inString) {
      inString = text[i] == '"';
      continue;
    }
    if (text[i] == '"') {
      inString = false;
      continue;
    }
    if (text[i] != '\\' || i + 1 >= text.size()) continue;
    if (text[i + 1] != 'u') {
      ++i;  // a two-character escape
      continue;
    }
    const int unit = hex4At(text, i + 2);
    if (unit < 0) continue;  // malformed: the reader reports it
    if (isHighSurrogate(unit) && text.compare(i + 6, 2, "\\u") == 0 &&
        isLowSurrogate(hex4At(text, i + 8))) {
      i += 11;  // a well-formed pair
      continue;
    }
    if (isHighSurrogate(unit) || isLowSurrogate(unit)) text.replace(i, 6, "\\ufffd");
    i += 5;
  }
  return text;
}

}  // namespace

Result<Config> decodeConfig(std::string_view json) {
  if (json.starts_with("\xEF\xBB\xBF")) {
    return fail("unexpected byte-order mark at the start of the document");
  }
  // The reader takes a NUL byte for the end of the input; it is never valid
  // JSON, so refuse it before anything after it could be overlooked.
  if (size_t nul = json.find('\0'); nul != std::string_view::npos) {
    return fail("invalid character NUL at offset " + std::to_string(nul));
  }
  const std::string text = withLoneSurrogatesReplaced(json);
  Config config;
  ConfigHandler handler(config);
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::ParseResult result = reader.Parse<kFlags>(stream, handler);
  if (!result) {
    if (result.Code() == rapidjson::kParseErrorTermination) return fail(handler.error());
    return fail(std::string("invalid JSON at offset ") + std::to_string(result.Offset()) + ": " +
                rapidjson::GetParseError_En(result.Code()));
  }
  return config;
}
