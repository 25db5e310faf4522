// Records of the caller's own types: how a template selects their fields,
// walks their lists, follows their references, prints and compares them,
// and passes them to functions the caller registers.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "template/executor.h"
#include "template/record_model.h"
#include "template/template_set.h"

namespace {

using tmpl::Value;

// Renders short templates over two plain structs and checks the exact page or a part of the error
// message. Each field table pairs a name with a getter that turns a pointer to the struct into a
// Value. The suite setup registers the tables and keeps the resulting ids in the global `types`,
// which the getters, `run` and the tests read, so registration has to come before the first
// render. `run` parses a text together with the registered functions and executes it on the
// address of a Shelf.
struct Point {
  std::string label;
  int64_t x = 0;
};

struct Shelf {
  std::string name;
  bool open = false;
  std::vector<Point> points;
  // Points into `points` in the filled fixture, so that vector must not reallocate or be
  // reassigned afterwards. Null stands for an absent reference, which prints as <nil> and counts
  // as false in an if.
  const Point* best = nullptr;
  std::vector<std::string> tags;
};

struct Types {
  tmpl::TypeId point;
  tmpl::TypeId pointRef;
  tmpl::TypeId points;
  tmpl::TypeId shelf;
};

// The getters capture nothing and reach the ids through this global. They read it when they run,
// not when the tables are built, so the tables can be defined before any type is registered.
Types types;

// The casts in these two helpers are unchecked: a getter may only be given a pointer to the struct
// its own table describes.
const Point& pointAt(const void* p) { return *static_cast<const Point*>(p); }
const Shelf& shelfAt(const void* p) { return *static_cast<const Shelf*>(p); }

const tmpl::FieldDescription kPointFields[] = {
    {"Label", [](const void* p) { return Value::of(std::string_view(pointAt(p).label)); }},
    {"X", [](const void* p) { return Value::of(pointAt(p).x); }},
};

const tmpl::FieldDescription kShelfFields[] = {
    {"Name", [](const void* p) { return Value::of(std::string_view(shelfAt(p).name)); }},
    {"Open", [](const void* p) { return Value::of(shelfAt(p).open); }},
    {"Points",
     [](const void* p) {
       // Bound by reference, since the data() pointer of a local copy would dangle as soon as the
       // getter returned.
       const std::vector<Point>& l = shelfAt(p).points;
       return Value::list(types.points, l.data(), l.size());
     }},
    {"Best", [](const void* p) { return Value::reference(types.pointRef, shelfAt(p).best); }},
    {"Tags",
     [](const void* p) { return Value::of(std::span<const std::string>(shelfAt(p).tags)); }},
};

// The label of a point, bracketed: takes a record, so also a present
// reference to one.
bool bracket(tmpl::CallContext& ctx, std::span<const Value> args, Value& result) {
  // The result is only a view of this text, so the string has to outlive the call; a local string
  // would leave the view dangling.
  std::string& out = ctx.newString();
  // No check is needed before reading the label: a Shelf or an absent reference ends in an
  // argument error that this function does not produce itself.
  out = "[" + args[0].as<Point>().label + "]";
  result = Value::of(std::string_view(out));
  return true;
}

// The number of points, where nil counts as none.
bool count(tmpl::CallContext&, std::span<const Value> args, Value& result) {
  result = Value::of(static_cast<int64_t>(args[0].elements<Point>().size()));
  return true;
}

// Overrides the built-in of that name.
bool lenOverride(tmpl::CallContext&, std::span<const Value>, Value& result) {
  // The argument is ignored on purpose of the check: for the two tags of the filled shelf the
  // built-in would give 2, so "mine" on the page proves which function ran.
  result = Value::of(std::string_view("mine"));
  return true;
}

// Filled in the suite setup, because the parameter types are made from ids that exist only after
// registration.
std::vector<tmpl::Function> functions;

class RecordModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The point comes first, as the reference and list types are derived from its id. The last
    // argument is true for Point and false for Shelf, in line with eq accepting points and
    // reporting Shelf as non-comparable.
    types.point = tmpl::describeRecord({"Point", kPointFields, true});
    types.pointRef = tmpl::describeReference(types.point);
    types.points = tmpl::describeList(types.point, sizeof(Point));
    types.shelf = tmpl::describeRecord({"Shelf", kShelfFields, false});
    const auto point = tmpl::ParamType::of(types.point);
    const auto points = tmpl::ParamType::of(types.points);
    functions = {{"bracket", bracket, 1, false, {point}},
                 {"count", count, 1, false, {points}},
                 {"len", lenOverride, 1, false, {tmpl::ParamType::any()}}};
  }

  void SetUp() override {
    full.name = "top";
    full.open = true;
    // Elements 0 and 2 have equal fields at different addresses, so eq can find them equal only by
    // looking at the fields.
    full.points = {{"a", 1}, {"b", 2}, {"a", 1}};
    // Taken after the vector has its final contents; assigning `points` again would invalidate it.
    full.best = &full.points[1];
    full.tags = {"x", "y"};
  }

  // A parse error is returned in the same way as a render error, so callers see one message and
  // not the stage that failed. The set is new on each call, so no template carries over between
  // cases.
  Result<std::string> run(const std::string& text, const Shelf& shelf) {
    tmpl::TemplateSet set(functions);
    Status parsed = tmpl::parseTemplateText(set, "t.gohtml", text);
    if (!parsed) return std::unexpected(parsed.error());
    return tmpl::executeToString(set, "t.gohtml", Value::record(types.shelf, &shelf));
  }

  Shelf full;
  Shelf empty;  // no points, no best point, no tags
};

TEST_F(RecordModelTest, RendersTheCallersRecords) {
  struct Case {
    const char* text;
    const char* want;
    bool onEmpty = false;
  };
  const Case cases[] = {
      {"{{.Name}} {{.Open}} {{len .Tags}}", "top true mine"},
      {"{{range $i, $p := .Points}}{{$i}}{{$p.Label}}{{.X}};{{end}}", "0a1;1b2;2a1;"},
      {"{{range .Points}}x{{else}}none{{end}}", "none", true},
      {"{{.Best.Label}}|{{with .Best}}{{.X}}{{end}}", "b|2"},
      {"{{if .Best}}yes{{else}}no{{end}}", "no", true},
      {"{{index .Points 2}} {{(index .Points 0).Label}} {{index .Tags 1}}", "{a 1} a y"},
      // Whole records print their fields in their described order; a
      // reference prints as its record, marked as one where printf or an
      // enclosing record prints it, and an absent one as nil.
      {"{{.}}", "{top true [{a 1} {b 2} {a 1}] &{b 2} [x y]}"},
      {"{{.Best}}", "{b 2}"},
      {"{{printf \"%v|%+v|%v\" .Best (index .Points 0) .Tags}}", "&{b 2}|{Label:a X:1}|[x y]"},
      {"{{.Best}}|{{printf \"%v\" .Best}}", "<nil>|<nil>", true},
      // Comparable records compare field by field, references by identity.
      {"{{eq (index .Points 0) (index .Points 2)}} {{eq (index .Points 0) (index .Points 1)}}",
       "true false"},
      {"{{eq .Best nil}}", "true", true},
      // Registered functions: a reference where a record is wanted, nil as
      // an empty list, and precedence over the built-in "len".
      {"{{bracket .Best}} {{bracket (index .Points 0)}} {{count .Points}} {{count nil}}",
       "[b] [a] 3 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto page = run(c.text, c.onEmpty ? empty : full);
    // Ends the test at the first text that fails, because there is no page to read then; a mere
    // mismatch lets the later cases run.
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(*page, c.want);
  }
}

TEST_F(RecordModelTest, ErrorsNameTheCallersTypes) {
  struct Case {
    const char* text;
    const char* errorPart;
    bool onEmpty = false;
  };
  const Case cases[] = {
      {"{{.Nope}}", "can't evaluate field Nope in type Shelf"},
      {"{{.Points.Label}}", "can't evaluate field Label in type []Point"},
      {"{{.Best.Label}}", "nil pointer evaluating *Point.Label", true},
      {"{{.Name.X}}", "can't evaluate field X in type string"},
      {"{{eq . .}}", "non-comparable type Shelf"},
      {"{{eq .Points .Points}}", "non-comparable type []Point"},
      {"{{eq .Best (index .Points 0)}}", "incompatible types for comparison"},
      {"{{bracket .Best}}", "argument 1 of bracket is an absent *Point", true},
      {"{{bracket .}}", "wrong type for argument 1 of bracket: expected Point; got Shelf"},
      {"{{count .Tags}}", "wrong type for argument 1 of count: expected []Point; got []string"},
      {"{{count 3}}", "expected []Point; got number 3"},
      {"{{index .Best 0}}", "can't index item of type Point"},
      {"{{range .Best}}{{end}}", "range can't iterate over {b 2}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto page = run(c.text, c.onEmpty ? empty : full);
    ASSERT_FALSE(page) << *page;
    EXPECT_NE(page.error().message.find(c.errorPart), std::string::npos) << page.error().message;
  }
}

TEST_F(RecordModelTest, DescribingATypeTwiceKeepsOneReferenceAndListType) {
  EXPECT_EQ(tmpl::describeReference(types.point), types.pointRef);
  EXPECT_EQ(tmpl::describeList(types.point, sizeof(Point)), types.points);
  // Null data suffices here, as the name comes from the type id and not from any element.
  EXPECT_EQ(tmpl::typeName(Value::list(types.points, nullptr, 0)), "[]Point");
  EXPECT_EQ(tmpl::typeName(Value::reference(types.pointRef, nullptr)), "*Point");
}

TEST_F(RecordModelTest, WithoutRegisteredFunctionsTheBuiltinsServe) {
  tmpl::TemplateSet set;
  // Without the override `len` counts again: three points give "3", not "mine".
  ASSERT_TRUE(tmpl::parseTemplateText(set, "t.gohtml", "{{len .Points}}"));
  auto page = tmpl::executeToString(set, "t.gohtml", Value::record(types.shelf, &full));
  ASSERT_TRUE(page) << page.error().message;
  EXPECT_EQ(*page, "3");
  tmpl::TemplateSet other;
  auto parsed = tmpl::parseTemplateText(other, "t.gohtml", "{{bracket .Best}}");
  // An unknown function is refused while parsing, so nothing is executed for this text.
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().message.find("function \"bracket\" not defined"), std::string::npos);
}

}  // namespace
