#include "database/snippet_json.h"

// A namespace of its own keeps this reader's build settings (the SIMD
// string scan) apart from any other use of the library in the program.
#define RAPIDJSON_NAMESPACE snipsite_json
#define RAPIDJSON_NAMESPACE_BEGIN namespace snipsite_json {
#define RAPIDJSON_NAMESPACE_END }
// The vector scan reads whole aligned 16-byte blocks, possibly past the
// terminating NUL within its block; the address sanitizer would report that.
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__)
#define RAPIDJSON_SSE2
#endif
#include <rapidjson/reader.h>

#include <cstring>
#include <string>

#include "base/key_match.h"
#include "database/json_input.h"

namespace {

using snipsite_json::SizeType;

// Iterative: no nesting depth can exhaust the thread's stack. Numbers as
// text: their value is never needed, only their place in the grammar.
constexpr unsigned kParseFlags =
    snipsite_json::kParseIterativeFlag | snipsite_json::kParseNumbersAsStringsFlag;

// Where a handler is in the document. Values under keys that name no field
// are walked through in kSkip, counting their nesting.
enum class State { kRoot, kList, kObject, kSkip, kDone };

class ImagesHandler {
 public:
  explicit ImagesHandler(std::vector<Image>& images) : images_(images) {}

  void reset() {
    images_.clear();
    state_ = State::kRoot;
    target_ = nullptr;
    skipDepth_ = 0;
  }

  bool Null() {
    switch (state_) {
      case State::kRoot:
        state_ = State::kDone;
        return true;
      case State::kList:
        images_.emplace_back();
        return true;
      case State::kObject:
        if (target_) target_->clear();
        return true;
      case State::kSkip:
        return true;
      case State::kDone:
        return false;
    }
    return false;
  }
  bool Bool(bool) { return otherScalar(); }
  bool Int(int) { return otherScalar(); }
  bool Uint(unsigned) { return otherScalar(); }
  bool Int64(int64_t) { return otherScalar(); }
  bool Uint64(uint64_t) { return otherScalar(); }
  bool Double(double) { return otherScalar(); }
  bool RawNumber(const char*, SizeType, bool) { return otherScalar(); }

  bool String(const char* text, SizeType length, bool) {
    if (state_ == State::kObject) {
      if (target_) target_->assign(text, length);
      return true;
    }
    return state_ == State::kSkip;
  }

  bool Key(const char* text, SizeType length, bool) {
    if (state_ == State::kSkip) return true;
    static constexpr std::string_view kFields[] = {"image_url", "title"};
    Image& image = images_.back();
    switch (matchKey(kFields, std::string_view(text, length))) {
      case 0:
        target_ = &image.ImageURL;
        break;
      case 1:
        target_ = &image.Title;
        break;
      default:
        target_ = nullptr;
    }
    return true;
  }

  bool StartObject() {
    switch (state_) {
      case State::kList:
        images_.emplace_back();
        state_ = State::kObject;
        target_ = nullptr;
        return true;
      case State::kObject:
        return startSkipping();
      case State::kSkip:
        ++skipDepth_;
        return true;
      default:
        return false;
    }
  }
  bool EndObject(SizeType) {
    if (state_ == State::kSkip) return endNested();
    state_ = State::kList;
    return true;
  }

  bool StartArray() {
    switch (state_) {
      case State::kRoot:
        state_ = State::kList;
        return true;
      case State::kObject:
        return startSkipping();
      case State::kSkip:
        ++skipDepth_;
        return true;
      default:
        return false;
    }
  }
  bool EndArray(SizeType) {
    if (state_ == State::kSkip) return endNested();
    state_ = State::kDone;
    return true;
  }

 private:
  // A number or boolean is acceptable only where it is ignored.
  bool otherScalar() const {
    return state_ == State::kSkip || (state_ == State::kObject && !target_);
  }
  bool startSkipping() {
    if (target_) return false;  // a field's value must be a string or null
    state_ = State::kSkip;
    skipDepth_ = 1;
    return true;
  }
  bool endNested() {
    if (--skipDepth_ == 0) state_ = State::kObject;
    return true;
  }

  std::vector<Image>& images_;
  State state_ = State::kRoot;
  std::string* target_ = nullptr;  // the field the pending value fills
  int skipDepth_ = 0;
};

class SnippetHandler {
 public:
  explicit SnippetHandler(SnippetData& snippet) : snippet_(snippet) {}

  void reset() {
    snippet_.RelatedKW.clear();
    snippet_.Description.clear();
    state_ = State::kRoot;
    target_ = nullptr;
    skipDepth_ = 0;
  }

  bool Null() {
    switch (state_) {
      case State::kRoot:
        state_ = State::kDone;
        return true;
      case State::kObject:
        if (target_) target_->clear();
        return true;
      case State::kList:
        target_->emplace_back();
        return true;
      case State::kSkip:
        return true;
      case State::kDone:
        return false;
    }
    return false;
  }
  bool Bool(bool) { return otherScalar(); }
  bool Int(int) { return otherScalar(); }
  bool Uint(unsigned) { return otherScalar(); }
  bool Int64(int64_t) { return otherScalar(); }
  bool Uint64(uint64_t) { return otherScalar(); }
  bool Double(double) { return otherScalar(); }
  bool RawNumber(const char*, SizeType, bool) { return otherScalar(); }

  bool String(const char* text, SizeType length, bool) {
    if (state_ == State::kList) {
      target_->emplace_back(text, length);
      return true;
    }
    return otherScalar();
  }

  bool Key(const char* text, SizeType length, bool) {
    if (state_ == State::kSkip) return true;
    static constexpr std::string_view kFields[] = {"related_kw", "description"};
    switch (matchKey(kFields, std::string_view(text, length))) {
      case 0:
        target_ = &snippet_.RelatedKW;
        break;
      case 1:
        target_ = &snippet_.Description;
        break;
      default:
        target_ = nullptr;
    }
    return true;
  }

  bool StartObject() {
    switch (state_) {
      case State::kRoot:
        state_ = State::kObject;
        return true;
      case State::kObject:
        return startSkipping();
      case State::kSkip:
        ++skipDepth_;
        return true;
      default:
        return false;
    }
  }
  bool EndObject(SizeType) {
    if (state_ == State::kSkip) return endNested();
    state_ = State::kDone;
    return true;
  }

  bool StartArray() {
    switch (state_) {
      case State::kObject:
        if (!target_) return startSkipping();
        target_->clear();  // a later duplicate key replaces the list
        state_ = State::kList;
        return true;
      case State::kSkip:
        ++skipDepth_;
        return true;
      default:
        return false;
    }
  }
  bool EndArray(SizeType) {
    if (state_ == State::kSkip) return endNested();
    state_ = State::kObject;
    return true;
  }

 private:
  bool otherScalar() const {
    return state_ == State::kSkip || (state_ == State::kObject && !target_);
  }
  bool startSkipping() {
    if (target_) return false;  // a field's value must be an array or null
    state_ = State::kSkip;
    skipDepth_ = 1;
    return true;
  }
  bool endNested() {
    if (--skipDepth_ == 0) state_ = State::kObject;
    return true;
  }

  SnippetData& snippet_;
  State state_ = State::kRoot;
  std::vector<std::string>* target_ = nullptr;  // the list the pending value fills
  int skipDepth_ = 0;
};

// text must be followed by a NUL byte, its only one.
template <class Handler>
snipsite_json::ParseResult parseText(const std::string& text, Handler& handler) {
  // One reader per thread keeps its work stack between documents.
  thread_local snipsite_json::Reader reader;
  handler.reset();
  snipsite_json::StringStream stream(text.c_str());
  return reader.Parse<kParseFlags>(stream, handler);
}

template <class Handler>
bool decodeDocument(const std::string& json, Handler& handler) {
  // The reader takes a NUL byte for the end of its input. JSON allows none
  // anywhere, so a document holding one is refused here.
  if (json.empty() || std::memchr(json.data(), '\0', json.size())) {
    handler.reset();
    return false;
  }
  snipsite_json::ParseResult result;
  if (hasLoneSurrogateEscape(json)) {
    result = parseText(rewriteForReader(json), handler);
  } else {
    result = parseText(json, handler);
    if (!result && result.Code() == snipsite_json::kParseErrorNumberTooBig) {
      result = parseText(rewriteForReader(json), handler);
    }
  }
  if (!result) {
    handler.reset();
    return false;
  }
  return true;
}

}  // namespace

bool decodeImages(const std::string& json, std::vector<Image>& images) {
  ImagesHandler handler(images);
  return decodeDocument(json, handler);
}

bool decodeSnippet(const std::string& json, SnippetData& snippet) {
  SnippetHandler handler(snippet);
  return decodeDocument(json, handler);
}
