#include "template/record_model.h"

#include <algorithm>
#include <array>

namespace tmpl {
namespace {

// Every field name of every record, in one list; a name's position is its id.
enum Field : FieldId {
  kTitle,
  kDescription,
  kCanonical,
  kSchema,
  kSiteName,
  kAuthorName,
  kDate,
  kCreatedAt,
  kAIBlocks,
  kImages,
  kRelatedArticles,
  kInjectHeader,
  kInjectFooter,
  kInjectAds,
  kHasAIBlocks,
  kHasRelated,
  kContentBody,
  kMainImage,
  kAdditionalImages,
  kHeaderInject,
  kFooterInject,
  kArticles,
  kImageURL,
  kSlug,
  kKeyword,
  kFieldCount
};

constexpr std::array<std::string_view, kFieldCount> kNames = {"Title",
                                                              "Description",
                                                              "Canonical",
                                                              "Schema",
                                                              "SiteName",
                                                              "AuthorName",
                                                              "Date",
                                                              "CreatedAt",
                                                              "AIBlocks",
                                                              "Images",
                                                              "RelatedArticles",
                                                              "InjectHeader",
                                                              "InjectFooter",
                                                              "InjectAds",
                                                              "HasAIBlocks",
                                                              "HasRelated",
                                                              "ContentBody",
                                                              "MainImage",
                                                              "AdditionalImages",
                                                              "HeaderInject",
                                                              "FooterInject",
                                                              "Articles",
                                                              "ImageURL",
                                                              "Slug",
                                                              "Keyword"};

static_assert(kFieldCount == detail::kFieldCount);
using detail::Getter;
using Table = detail::FieldTable;

template <class R>
const R& rec(const void* p) {
  return *static_cast<const R*>(p);
}

constexpr Table articleDataTable() {
  Table t{};
  using R = ArticleData;
  t[kTitle] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Title)); };
  t[kDescription] = [](const void* p) {
    return Value::of(std::string_view(rec<R>(p).Description));
  };
  t[kCanonical] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Canonical)); };
  t[kSchema] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Schema)); };
  t[kSiteName] = [](const void* p) { return Value::of(rec<R>(p).SiteName); };
  t[kAuthorName] = [](const void* p) { return Value::of(rec<R>(p).AuthorName); };
  t[kDate] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Date)); };
  t[kCreatedAt] = [](const void* p) { return Value::of(rec<R>(p).CreatedAt); };
  t[kAIBlocks] = [](const void* p) { return Value::of(rec<R>(p).AIBlocks); };
  t[kImages] = [](const void* p) { return Value::of(rec<R>(p).Images); };
  t[kRelatedArticles] = [](const void* p) { return Value::of(rec<R>(p).RelatedArticles); };
  t[kInjectHeader] = [](const void* p) { return Value::of(rec<R>(p).InjectHeader); };
  t[kInjectFooter] = [](const void* p) { return Value::of(rec<R>(p).InjectFooter); };
  t[kInjectAds] = [](const void* p) { return Value::of(rec<R>(p).InjectAds); };
  t[kHasAIBlocks] = [](const void* p) { return Value::of(rec<R>(p).HasAIBlocks); };
  t[kHasRelated] = [](const void* p) { return Value::of(rec<R>(p).HasRelated); };
  t[kContentBody] = [](const void* p) { return Value::of(rec<R>(p).ContentBody); };
  t[kMainImage] = [](const void* p) { return Value::reference(rec<R>(p).MainImage); };
  t[kAdditionalImages] = [](const void* p) { return Value::of(rec<R>(p).AdditionalImages); };
  t[kHeaderInject] = [](const void* p) { return Value::of(rec<R>(p).HeaderInject); };
  t[kFooterInject] = [](const void* p) { return Value::of(rec<R>(p).FooterInject); };
  return t;
}

constexpr Table indexDataTable() {
  Table t{};
  using R = IndexData;
  t[kSiteName] = [](const void* p) { return Value::of(rec<R>(p).SiteName); };
  t[kAuthorName] = [](const void* p) { return Value::of(rec<R>(p).AuthorName); };
  t[kDescription] = [](const void* p) {
    return Value::of(std::string_view(rec<R>(p).Description));
  };
  t[kCanonical] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Canonical)); };
  t[kSchema] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Schema)); };
  t[kArticles] = [](const void* p) { return Value::of(rec<R>(p).Articles); };
  t[kInjectHeader] = [](const void* p) { return Value::of(rec<R>(p).InjectHeader); };
  t[kInjectFooter] = [](const void* p) { return Value::of(rec<R>(p).InjectFooter); };
  return t;
}

constexpr Table imageTable() {
  Table t{};
  t[kImageURL] = [](const void* p) { return Value::of(std::string_view(rec<Image>(p).ImageURL)); };
  t[kTitle] = [](const void* p) { return Value::of(std::string_view(rec<Image>(p).Title)); };
  return t;
}

constexpr Table metaTable() {
  Table t{};
  using R = ArticleMeta;
  t[kSlug] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Slug)); };
  t[kTitle] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Title)); };
  t[kKeyword] = [](const void* p) { return Value::of(std::string_view(rec<R>(p).Keyword)); };
  return t;
}

constexpr Table kArticleData = articleDataTable();
constexpr Table kIndexData = indexDataTable();
constexpr Table kImage = imageTable();
constexpr Table kMeta = metaTable();

constexpr FieldId kArticleDataOrder[] = {
    kTitle,           kDescription,  kCanonical,    kSchema,           kSiteName,
    kAuthorName,      kDate,         kCreatedAt,    kAIBlocks,         kImages,
    kRelatedArticles, kInjectHeader, kInjectFooter, kInjectAds,        kHasAIBlocks,
    kHasRelated,      kContentBody,  kMainImage,    kAdditionalImages, kHeaderInject,
    kFooterInject};
constexpr FieldId kIndexDataOrder[] = {kSiteName, kAuthorName, kDescription,  kCanonical,
                                       kSchema,   kArticles,   kInjectHeader, kInjectFooter};
constexpr FieldId kImageOrder[] = {kImageURL, kTitle};
constexpr FieldId kMetaOrder[] = {kSlug, kTitle, kKeyword};

}  // namespace

FieldId fieldIdOf(std::string_view name) {
  auto it = std::find(kNames.begin(), kNames.end(), name);
  return it == kNames.end() ? kUnknownField : static_cast<FieldId>(it - kNames.begin());
}

std::string_view fieldName(FieldId id) { return id < kFieldCount ? kNames[id] : "?"; }

namespace detail {
constexpr std::array<const FieldTable*, kKindCount> fieldTables() {
  std::array<const FieldTable*, kKindCount> t{};
  t[static_cast<size_t>(Kind::ArticleData)] = &kArticleData;
  t[static_cast<size_t>(Kind::IndexData)] = &kIndexData;
  t[static_cast<size_t>(Kind::Image)] = &kImage;
  t[static_cast<size_t>(Kind::ImageRef)] = &kImage;
  t[static_cast<size_t>(Kind::ArticleMeta)] = &kMeta;
  return t;
}
constexpr std::array<const FieldTable*, kKindCount> kFieldTables = fieldTables();
}  // namespace detail

std::span<const FieldId> recordFields(Kind kind) {
  switch (kind) {
    case Kind::ArticleData:
      return kArticleDataOrder;
    case Kind::IndexData:
      return kIndexDataOrder;
    case Kind::Image:
    case Kind::ImageRef:
      return kImageOrder;
    case Kind::ArticleMeta:
      return kMetaOrder;
    default:
      return {};
  }
}

std::string_view typeName(Kind kind) {
  switch (kind) {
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
    case Kind::ArticleData:
      return "ArticleData";
    case Kind::IndexData:
      return "IndexData";
    case Kind::Image:
      return "Image";
    case Kind::ArticleMeta:
      return "ArticleMeta";
    case Kind::ImageRef:
      return "*Image";
    case Kind::StringList:
      return "[]string";
    case Kind::ImageList:
      return "[]Image";
    case Kind::MetaList:
      return "[]ArticleMeta";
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
    case Kind::StringList:
    case Kind::ImageList:
    case Kind::MetaList:
      return v.size != 0;
    case Kind::ImageRef:
      return v.pointer != nullptr;
    case Kind::ArticleData:
    case Kind::IndexData:
    case Kind::Image:
    case Kind::ArticleMeta:
      return true;
    case Kind::Unset:
    case Kind::Missing:
    case Kind::Nil:
      return false;
  }
  return false;
}

Value listElement(const Value& list, size_t i) {
  switch (list.kind) {
    case Kind::StringList:
      return Value::of(std::string_view(list.strings()[i]));
    case Kind::ImageList:
      return Value::of(list.images()[i]);
    case Kind::MetaList:
      return Value::of(list.metas()[i]);
    default:
      return Value::missing();
  }
}

}  // namespace tmpl
