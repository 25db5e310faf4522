#include "database/snippet_json.h"

#include <string>

#include "base/key_match.h"
#include "database/json_reader.h"

namespace {

// Room reserved for a list when it starts: one allocation covers a typical
// article, where growing one element at a time would take three or four.
constexpr size_t kExpectedImages = 4;
constexpr size_t kExpectedListItems = 8;

// The field a key names: exact matches are tried here first, as nearly every
// key is written exactly.
template <size_t N>
int fieldIndex(const std::string_view (&fields)[N], std::string_view key) {
  for (size_t i = 0; i < N; ++i) {
    if (key == fields[i]) return static_cast<int>(i);
  }
  return matchKey(fields, key);
}

// Reads the members of an object whose "{" has been taken, up to its "}".
// readField is called for each key with the reader at the member's value
// and must take that value.
template <class ReadField>
bool readObject(JsonReader& in, ReadField readField) {
  in.skipSpace();
  if (in.consume('}')) return true;
  std::string scratch;
  for (;;) {
    std::string_view key;
    in.skipSpace();
    if (!in.readKey(key, scratch)) return false;
    in.skipSpace();
    if (!in.consume(':')) return false;
    in.skipSpace();
    if (!readField(key)) return false;
    in.skipSpace();
    if (in.consume(',')) continue;
    return in.consume('}');
  }
}

// Reads the elements of an array whose "[" has been taken, up to its "]".
template <class ReadElement>
bool readArray(JsonReader& in, ReadElement readElement) {
  in.skipSpace();
  if (in.consume(']')) return true;
  for (;;) {
    in.skipSpace();
    if (!readElement()) return false;
    in.skipSpace();
    if (in.consume(',')) continue;
    return in.consume(']');
  }
}

// A string field: a string, or null for empty.
bool readStringField(JsonReader& in, std::string& field) {
  if (in.consumeNull()) {
    field.clear();
    return true;
  }
  return in.readString(field);
}

// The element at `used` in `list`, for the next value. Elements already
// there are overwritten, so that a list filled before keeps their room; the
// caller cuts the list to `used` at the end.
template <class T>
T& nextItem(std::vector<T>& list, size_t& used, size_t expected) {
  if (used == list.size()) {
    if (list.empty()) list.reserve(expected);
    list.emplace_back();
  }
  return list[used++];
}

// A list of strings: an array of strings and nulls (empty strings), or null
// for an empty list. Fills list[0, used).
bool readStringList(JsonReader& in, std::vector<std::string>& list, size_t& used) {
  used = 0;
  if (in.consumeNull()) return true;
  if (!in.consume('[')) return false;
  return readArray(in, [&] {
    std::string& item = nextItem(list, used, kExpectedListItems);
    if (in.consumeNull()) {
      item.clear();
      return true;
    }
    return in.readString(item);
  });
}

// The whole text is one value, white space around it allowed.
template <class ReadValue>
bool readDocument(std::string_view json, ReadValue readValue) {
  JsonReader in(json);
  in.skipSpace();
  if (!readValue(in)) return false;
  in.skipSpace();
  return in.atEnd();
}

}  // namespace

bool decodeImages(std::string_view json, std::vector<Image>& images) {
  static constexpr std::string_view kFields[] = {"image_url", "title"};
  // Images already in the list are overwritten in place (see nextItem).
  size_t used = 0;
  const bool decoded = readDocument(json, [&](JsonReader& in) {
    if (in.consumeNull()) return true;
    if (!in.consume('[')) return false;
    return readArray(in, [&] {
      Image& image = nextItem(images, used, kExpectedImages);
      image.ImageURL.clear();
      image.Title.clear();
      if (in.consumeNull()) return true;
      if (!in.consume('{')) return false;
      return readObject(in, [&](std::string_view key) {
        switch (fieldIndex(kFields, key)) {
          case 0:
            return readStringField(in, image.ImageURL);
          case 1:
            return readStringField(in, image.Title);
          default:
            return in.skipValue();
        }
      });
    });
  });
  images.resize(decoded ? used : 0);
  return decoded;
}

bool decodeSnippet(std::string_view json, SnippetData& snippet) {
  static constexpr std::string_view kFields[] = {"related_kw", "description"};
  // A list the document does not name ends empty; a named one holds what
  // its last occurrence held.
  size_t relatedUsed = 0;
  size_t descriptionUsed = 0;
  const bool decoded = readDocument(json, [&](JsonReader& in) {
    if (in.consumeNull()) return true;
    if (!in.consume('{')) return false;
    return readObject(in, [&](std::string_view key) {
      switch (fieldIndex(kFields, key)) {
        case 0:
          return readStringList(in, snippet.RelatedKW, relatedUsed);
        case 1:
          return readStringList(in, snippet.Description, descriptionUsed);
        default:
          return in.skipValue();
      }
    });
  });
  snippet.RelatedKW.resize(decoded ? relatedUsed : 0);
  snippet.Description.resize(decoded ? descriptionUsed : 0);
  return decoded;
}
