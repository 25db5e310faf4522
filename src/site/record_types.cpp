/*
 * Describes the site's records to the template engine and wraps records, lists and references as
 * engine values. Each record's field list is expanded into a table of names and getters, which
 * describeAll registers. The resulting type ids sit in one shared table that siteTypes fills on
 * first use. Each valueOf goes through siteTypes, so the table is complete before a getter reads
 * it directly.
 */
#include "site/record_types.h"

#include <string>
#include <string_view>

#include "template/record_model.h"

namespace {

// Filled once by siteTypes(). A getter reads it without asking again: it
// only runs on a record made by valueOf, which asked first.
SiteTypes types;

// One overload for each kind of field; the member's own type selects it.
tmpl::Value fieldValue(const std::string& s) { return tmpl::Value::of(std::string_view(s)); }
tmpl::Value fieldValue(std::string_view s) { return tmpl::Value::of(s); }
tmpl::Value fieldValue(bool b) { return tmpl::Value::of(b); }
tmpl::Value fieldValue(std::span<const std::string> l) { return tmpl::Value::of(l); }
tmpl::Value fieldValue(std::span<const Image> l) {
  return tmpl::Value::list(types.imageList, l.data(), l.size());
}
tmpl::Value fieldValue(std::span<const ArticleMeta> l) {
  return tmpl::Value::list(types.metaList, l.data(), l.size());
}
// Without this overload a pointer would silently convert to bool and be shown as true or false.
tmpl::Value fieldValue(const Image* image) { return tmpl::Value::reference(types.imageRef, image); }

// The cast is unchecked: p must point to a Record, which holds as long as a getter is used only
// with its own record type.
template <class Record>
const Record& recordAt(const void* p) {
  return *static_cast<const Record*>(p);
}

// Relies on an alias named Record in the enclosing struct. FIELD(bool, HasRelated) becomes the
// name "HasRelated" and a getter for that member; the type argument is ignored.
#define SNIPSITE_DESCRIBE_FIELD(type, name) \
  {#name, [](const void* p) { return fieldValue(recordAt<Record>(p).name); }},

// Left undefined, so describing a record that has no table fails to compile.
template <class Record>
struct Fields;

template <>
struct Fields<ArticleData> {
  using Record = ArticleData;
  static constexpr tmpl::FieldDescription kList[] = {
      SNIPSITE_ARTICLE_DATA_FIELDS(SNIPSITE_DESCRIBE_FIELD)};
};

template <>
struct Fields<IndexData> {
  using Record = IndexData;
  static constexpr tmpl::FieldDescription kList[] = {
      SNIPSITE_INDEX_DATA_FIELDS(SNIPSITE_DESCRIBE_FIELD)};
};

// Image and ArticleMeta are declared by hand elsewhere, so a field added to them reaches templates
// only once it is listed here as well.
#define SNIPSITE_IMAGE_FIELDS(FIELD) FIELD(std::string, ImageURL) FIELD(std::string, Title)
#define SNIPSITE_META_FIELDS(FIELD) \
  FIELD(std::string, Slug) FIELD(std::string, Title) FIELD(std::string, Keyword)

template <>
struct Fields<Image> {
  using Record = Image;
  static constexpr tmpl::FieldDescription kList[] = {
      SNIPSITE_IMAGE_FIELDS(SNIPSITE_DESCRIBE_FIELD)};
};

template <>
struct Fields<ArticleMeta> {
  using Record = ArticleMeta;
  static constexpr tmpl::FieldDescription kList[] = {SNIPSITE_META_FIELDS(SNIPSITE_DESCRIBE_FIELD)};
};

#undef SNIPSITE_DESCRIBE_FIELD

template <class Record>
tmpl::TypeId describe(std::string_view name, bool comparable) {
  return tmpl::describeRecord({name, Fields<Record>::kList, comparable});
}

SiteTypes describeAll() {
  SiteTypes t;
  // Records of texts compare field by field; those holding lists do not.
  t.image = describe<Image>("Image", true);
  t.articleMeta = describe<ArticleMeta>("ArticleMeta", true);
  // References and lists are described by the id of their element, so the element types must come
  // first.
  t.imageRef = tmpl::describeReference(t.image);
  t.imageList = tmpl::describeList(t.image, sizeof(Image));
  t.metaList = tmpl::describeList(t.articleMeta, sizeof(ArticleMeta));
  t.articleData = describe<ArticleData>("ArticleData", false);
  t.indexData = describe<IndexData>("IndexData", false);
  return t;
}

}  // namespace

const SiteTypes& siteTypes() {
  // A local static is initialised once, even when several threads arrive together: the others wait
  // until the table is stored. The comma expression then yields true.
  static const bool described = (types = describeAll(), true);
  (void)described;
  return types;
}

tmpl::Value valueOf(const ArticleData& data) {
  return tmpl::Value::record(siteTypes().articleData, &data);
}
tmpl::Value valueOf(const IndexData& data) {
  return tmpl::Value::record(siteTypes().indexData, &data);
}
tmpl::Value valueOf(const Image& image) { return tmpl::Value::record(siteTypes().image, &image); }
tmpl::Value valueOf(const ArticleMeta& meta) {
  return tmpl::Value::record(siteTypes().articleMeta, &meta);
}
tmpl::Value valueOf(std::span<const Image> images) {
  return tmpl::Value::list(siteTypes().imageList, images.data(), images.size());
}
tmpl::Value valueOf(std::span<const ArticleMeta> metas) {
  return tmpl::Value::list(siteTypes().metaList, metas.data(), metas.size());
}
