// The template language, construct by construct: each row is a template
// text, the record it runs against and the page it must produce, or the
// kind of error it must give. The records are the tests' own
// (support/page_records.h).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/page_records.h"
#include "template/executor.h"
#include "template/template_set.h"

namespace {

using testing_support::Page;
using tmpl::TemplateSet;

// A filled page, shared by the rows.
struct Fixture {
  // The record rows run against unless they name Record::Empty.
  Page full;
  Page empty;  // no photos, no cover, no links, no blocks

  // Only full is filled in. empty keeps what a default Page holds, and rows rely on that: its
  // title counts as false and its lists have no elements.
  Fixture() {
    // The angle brackets show whether a page is escaped: {{.Title}} prints them as they are, and
    // only a pipe into html turns them into &lt; and &gt;. The text is 14 bytes long and starts
    // with G, byte 71, which the len and index rows expect.
    full.title = "Garden <Ideas>";
    full.site = "Site Ideas";
    full.author = "Ann";
    full.hasBlocks = true;
    full.hasLinks = true;
    // The empty middle entry shows up in many expected pages: as two spaces in a row when the list
    // prints whole, as "()" in a range, and as "" under %q.
    full.blocks = {"<p>a</p>", "", "<p>b</p>"};
    // Rows depend on there being five photos and on their order: index 5 is the first one out of
    // range, and dropping two leaves Third, Fourth and Fifth. The & in the first title stays
    // unescaped in the expected pages.
    full.photos = {{"https://e.x/a.jpg", "First & best"},
                   {"https://e.x/b.jpg", "Second"},
                   {"https://e.x/c.jpg", "Third"},
                   {"https://e.x/d.jpg", "Fourth"},
                   {"https://e.x/e.jpg", "Fifth"}};
    // Each link gives its slug, title and keyword in that order, as the %+v row prints them. Slug
    // and title differ in case, so a row can tell which of the two was printed.
    full.links = {{"one", "One", "one"}, {"two", "Two", "two"}, {"three", "Three", "three"}};
    // This takes the address of an element of photos, so it must come after photos is assigned,
    // and photos must not be replaced or grown later. A copy of the Fixture would still point at
    // the photo in the original.
    full.cover = &full.photos[0];
  }
};

// The one Fixture is built on the first call and lives until the program ends, so the cover
// pointer and references to its pages stay good. It is handed out const because the rows share it,
// and a change made by one would show in those after it.
const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// Chooses which page of the Fixture a row runs against.
enum class Record { Full, Empty };

// A row sets either want or errorPart and leaves the other null. check() decides by errorPart
// alone, so a row with both would be taken as one that must fail, and its want would go unread.
struct Case {
  const char* name;
  const char* text;
  // Compared as a C string, so an expected page ends at its first zero byte and cannot contain
  // one.
  const char* want;       // the page, when the render must succeed
  // Looked for anywhere in the message, so a row can pin down as much as it needs: "t.gohtml:3:"
  // checks only the place, "undefined variable" only the kind.
  const char* errorPart;  // a part of the error, when it must fail
  // The default lets a row for the full page stop after errorPart.
  Record record = Record::Full;
};

// Parses and executes one text in a set of its own, so a name defined by one row cannot reach
// another. Parse errors and execution errors come back the same way, and a row does not say which
// of the two it expects. The name given to the text is the one that rows look for in messages such
// as "t.gohtml:2:".
Result<std::string> run(const char* text, Record record) {
  // The functions go in before the text is parsed, because a template that names an unknown
  // function is already refused when it is loaded.
  TemplateSet set(testing_support::pageFunctions());
  Status parsed = tmpl::parseTemplateText(set, "t.gohtml", text);
  // A text that does not parse is never executed; its error is passed on as the result.
  if (!parsed) return std::unexpected(parsed.error());
  // Both arms are lvalues of the same type, so page refers to the shared record itself and not to
  // a copy.
  const Page& page = record == Record::Full ? fixture().full : fixture().empty;
  return tmpl::executeToString(set, "t.gohtml", testing_support::valueOf(page));
}

// Runs one row and compares the outcome. The ASSERT macros return from this function only, so
// after a failed row the caller's loop goes on to the next.
void check(const Case& c) {
  // The rows of a table share the same assertions, so the trace is what tells a reader which row
  // failed.
  SCOPED_TRACE(std::string(c.name) + ": " + c.text);
  auto got = run(c.text, c.record);
  if (c.errorPart == nullptr) {
    // This has to stop the row, since *got may not be read when there is no page. The streamed
    // message is evaluated only on failure, when an error is there to read.
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(*got, c.want);
  } else {
    // The other way round: the page is streamed only if there is one, and the error below is read
    // only if there is none.
    ASSERT_FALSE(got.has_value()) << "rendered: " << *got;
    EXPECT_NE(got.error().message.find(c.errorPart), std::string::npos) << got.error().message;
  }
}

// Trimming removes spaces, tabs and newlines up to the neighbouring text, but the marker needs a
// space: {{-3}} is the number -3. A }} inside a comment does not end it, and nothing may stand
// between the end of a comment and the delimiter except a trim marker. Bytes that are not UTF-8
// pass through as text but fail inside an action. The expected page for them is split into several
// literals because a C++ hex escape takes every hex digit that follows: "\xfe1" would be one
// escape, not a byte and a 1.
const Case kText[] = {
    {"plain text", "hello <b>world</b>", "hello <b>world</b>", nullptr},
    {"empty template", "", "", nullptr},
    {"trim both sides", "a  \n {{- 1 -}} \n b", "a1b", nullptr},
    {"trim marker needs space", "{{-3}}", "-3", nullptr},
    {"trim left only", "x \t{{- \"y\"}} z", "xy z", nullptr},
    {"comment", "a{{/* note }} */}}b", "ab", nullptr},
    {"comment with trim", "a \n{{- /* c */ -}}\n b", "ab", nullptr},
    {"unterminated comment", "a{{/* x", nullptr, "unclosed comment"},
    {"comment before delimiter only", "{{/* x */ 1}}", nullptr, "comment ends before"},
    {"unclosed action", "a{{.Title", nullptr, "unclosed action"},
    {"action over lines", "{{printf \"%s-%s\"\n .Site\n .Author}}", "Site Ideas-Ann", nullptr},
    {"invalid utf-8 text passes", "\xff\xfe{{1}}\xc3",
     "\xff\xfe"
     "1\xc3",
     nullptr},
    {"invalid utf-8 in action", "{{\xff}}", nullptr, "unrecognized character"},
};

// An absent reference may be printed, which gives <nil>, but following a field through it is an
// error. A field the type does not have is an error too, and the message names the type. A
// reference prints as its record, without the & that printf's %v puts before it in the table of
// builtins. Inside with and range the dot moves to the value or element, while $ stays the record
// the template was started with, so five photos print the author five times.
const Case kFields[] = {
    {"field", "{{.Title}}", "Garden <Ideas>", nullptr},
    {"borrowed field", "{{.Site}} by {{.Author}}", "Site Ideas by Ann", nullptr},
    {"chain through reference", "{{.Cover.URL}}", "https://e.x/a.jpg", nullptr},
    {"absent reference fails", "{{.Cover.URL}}", nullptr, "nil pointer evaluating *Photo.URL",
     Record::Empty},
    {"unknown field", "line1\n{{.Titel}}", nullptr,
     "t.gohtml:2: can't evaluate field Titel in type Page"},
    {"field of a list", "{{.Photos.Title}}", nullptr, "can't evaluate field Title in type []Photo"},
    {"field of text", "{{.Title.Size}}", nullptr, "can't evaluate field Size in type string"},
    {"bool field", "{{.HasLinks}} {{.HasBlocks}}", "true true", nullptr},
    {"dot follows with", "{{with .Cover}}{{.Title}}{{end}}", "First & best", nullptr},
    {"dollar is the record", "{{range .Photos}}{{$.Author}}{{end}}", "AnnAnnAnnAnnAnn", nullptr},
    {"field with arguments", "{{.Title 1}}", nullptr, "cannot be invoked as function"},
    {"parenthesised chain", "{{(index .Photos 1).Title}}", "Second", nullptr},
    {"record prints whole", "{{index .Photos 1}}", "{https://e.x/b.jpg Second}", nullptr},
    {"reference prints as its record", "{{.Cover}}", "{https://e.x/a.jpg First & best}", nullptr},
    {"absent reference prints nil", "{{.Cover}}", "<nil>", nullptr, Record::Empty},
    {"list prints whole", "{{.Blocks}}", "[<p>a</p>  <p>b</p>]", nullptr},
};

// := declares a variable that lasts until the end of its enclosing control structure, while =
// changes the one already declared, even from inside an if. The right side is evaluated before the
// new name exists, so {{$x := add $x 1}} reads the outer $x and gives 2. In the row about kept
// text, an assignment in parentheses also yields its value, hence the first k1; the later printf
// that makes z2 must not overwrite the text $x still holds, hence the second. In a defined
// template $ is the argument of the call.
const Case kVariables[] = {
    {"declare prints nothing", "{{$x := .Title}}[{{$x}}]", "[Garden <Ideas>]", nullptr},
    {"assign", "{{$x := 1}}{{$x = 2}}{{$x}}", "2", nullptr},
    {"assign inside if reaches outer", "{{$x := 1}}{{if true}}{{$x = 2}}{{end}}{{$x}}", "2",
     nullptr},
    {"scope ends with control", "{{if true}}{{$y := 1}}{{end}}{{$y}}", nullptr,
     "undefined variable \"$y\""},
    {"redeclare reads outer", "{{$x := 1}}{{$x := add $x 1}}{{$x}}", "2", nullptr},
    {"undefined variable", "{{$nope}}", nullptr, "undefined variable"},
    {"assign undeclared", "{{$nope = 1}}", nullptr, "undefined variable"},
    {"text kept by a variable outlives its action",
     "{{$x := \"\"}}{{print ($x = printf \"k%d\" 1)}}{{printf \"z%d\" 2}}{{$x}}"
     "{{range .Photos}}{{$y := printf \"%s\" .Title}}{{printf \"-\"}}{{$y}}{{end}}",
     "k1z2k1-First & best-Second-Third-Fourth-Fifth", nullptr},
    {"variable chain", "{{$c := .Cover}}{{$c.Title}}", "First & best", nullptr},
    {"variable chain through absent reference", "{{$c := .Cover}}\n{{$c.Title}}", nullptr,
     "t.gohtml:2: nil pointer evaluating *Photo.Title", Record::Empty},
    {"variable chain into text", "{{$t := .Title}}{{$t.Size}}", nullptr,
     "can't evaluate field Size in type string"},
    {"variable holding a list prints whole", "{{$l := .Blocks}}{{$l}}", "[<p>a</p>  <p>b</p>]",
     nullptr},
    {"range variable fields", "{{range $i, $a := .Links}}{{$i}}{{$a.Slug}}{{$a.Title}}{{end}}",
     "0oneOne1twoTwo2threeThree", nullptr},
    {"variable in with", "{{with $t := .Title}}{{$t}}{{end}}", "Garden <Ideas>", nullptr},
    {"dollar in template call", "{{define \"d\"}}{{$.Title}}{{end}}{{template \"d\" .Cover}}",
     "First & best", nullptr},
};

// A character constant is an integer, its code point: 'a' prints 97, and the two bytes of é give
// the single number 233. A leading 0 means octal, so 017 is 15. Floats print in their shortest
// form: 123456.0 stays plain, while 1e6 becomes 1e+06 and 0.00001 becomes 1e-05. The smallest
// integer has a magnitude one above the largest positive one, so it can only be read together with
// its sign. A raw string keeps backslashes and braces, and drops carriage returns.
const Case kLiterals[] = {
    {"string escapes", "{{\"a\\tb\\n\\\"q\\\" \\u00e9 \\x41 \\101\"}}", "a\tb\n\"q\" \xc3\xa9 A A",
     nullptr},
    {"raw string", "{{`a\\n{{b}}`}}", "a\\n{{b}}", nullptr},
    {"raw string drops carriage returns", "{{`a\r\nb`}}", "a\nb", nullptr},
    {"decimal", "{{42}} {{-7}} {{+3}}", "42 -7 3", nullptr},
    {"hex octal binary", "{{0x1F}} {{0o17}} {{017}} {{0b101}} {{0X_ff}}", "31 15 15 5 255",
     nullptr},
    {"underscores", "{{1_000_000}}", "1000000", nullptr},
    {"bad underscore", "{{1__0}}", nullptr, "illegal number syntax"},
    {"char constant", "{{'a'}} {{'\\n'}} {{'\\''}} {{'\xc3\xa9'}}", "97 10 39 233", nullptr},
    {"float shortest", "{{1.5}} {{0.1}} {{1e3}} {{1e6}} {{123456.0}} {{0.00001}} {{.5}}",
     "1.5 0.1 1000 1e+06 123456 1e-05 0.5", nullptr},
    {"hex float", "{{0x1p-2}}", "0.25", nullptr},
    {"bools", "{{true}} {{false}}", "true false", nullptr},
    {"nil is not a command", "{{nil}}", nullptr, "nil is not a command"},
    {"huge integer", "{{99999999999999999999}}", nullptr, "integer overflow"},
    {"huge float", "{{1e999}}", nullptr, "illegal number syntax"},
    {"min int", "{{-9223372036854775808}}", "-9223372036854775808", nullptr},
    {"complex", "{{1i}}", nullptr, "complex"},
    {"bad number", "{{3x}}", nullptr, "bad number syntax"},
    {"unterminated string", "{{\"abc}}", nullptr, "unterminated quoted string"},
    {"bad escape", "{{\"\\q\"}}", nullptr, "invalid syntax"},
    {"unterminated raw", "{{`abc}}", nullptr, "unterminated raw quoted string"},
    {"unterminated char", "{{'a}}", nullptr, "unterminated character constant"},
    {"two-char constant", "{{'ab'}}", nullptr, "malformed character constant"},
};

// The piped value becomes the last argument. So {{1 | add 2 | add 3}} computes add 2 1, which is
// 3, then add 3 3, which is 6. In the printf row the piped text "%s-%d" arrives as an operand and
// not as the format, so its verbs are printed as they stand. Only a function can receive a piped
// value: literals and plain fields refuse it, each with its own message.
const Case kPipelines[] = {
    {"pipe into function", "{{.Title | html}}", "Garden &lt;Ideas&gt;", nullptr},
    {"pipe is last argument", "{{\"%s-%d\" | printf \"%s:%s\" \"x\"}}", "x:%s-%d", nullptr},
    {"chain of pipes", "{{1 | add 2 | add 3}}", "6", nullptr},
    {"parenthesised pipeline", "{{add (add 1 2) (len .Photos)}}", "8", nullptr},
    {"pipe into non-function", "{{1 | 2}}", nullptr, "non executable command"},
    {"pipe into field", "{{1 | .Title}}", nullptr, "cannot be invoked as function"},
    {"argument to literal", "{{\"a\" 1}}", nullptr, "can't give argument to non-function"},
    {"empty pipeline", "{{}}", nullptr, "missing value for command"},
    {"unclosed paren", "{{(1}}", nullptr, "unclosed left paren"},
    {"unexpected paren", "{{1)}}", nullptr, "unexpected right paren"},
};

// Zero, 0.0, empty text, an empty list and an absent reference count as false; a record counts as
// true. range and with take their else branch for such a value, and "else with" moves the dot to
// its own value. With a single range variable, that variable is the element and not the index. In
// the break and continue row, index 0 is printed, 1 is skipped, 2 is printed and 3 ends the loop,
// which gives "02". Unbalanced control structures are errors, and so is a break outside a range.
const Case kControl[] = {
    {"if true", "{{if .HasLinks}}yes{{end}}", "yes", nullptr},
    {"if else", "{{if .Cover}}img{{else}}none{{end}}", "none", nullptr, Record::Empty},
    {"else if chain", "{{if eq 1 2}}a{{else if eq 1 1}}b{{else}}c{{end}}", "b", nullptr},
    {"falsy values", "{{if 0}}x{{end}}{{if \"\"}}x{{end}}{{if .Photos}}x{{end}}{{if 0.0}}x{{end}}",
     "", nullptr, Record::Empty},
    {"truthy record", "{{if .}}y{{end}}", "y", nullptr},
    {"range", "{{range .Links}}[{{.Title}}]{{end}}", "[One][Two][Three]", nullptr},
    {"range index element", "{{range $i, $e := .Links}}{{$i}}={{$e.Slug}} {{end}}",
     "0=one 1=two 2=three ", nullptr},
    {"range one variable is the element", "{{range $e := .Blocks}}({{$e}}){{end}}",
     "(<p>a</p>)()(<p>b</p>)", nullptr},
    {"range else", "{{range .Photos}}x{{else}}no photos{{end}}", "no photos", nullptr,
     Record::Empty},
    {"range break continue",
     "{{range $i, $e := .Photos}}{{if eq $i 1}}{{continue}}{{end}}{{if eq $i 3}}{{break}}{{end}}"
     "{{$i}}{{end}}",
     "02", nullptr},
    {"range over text fails", "{{range .Title}}x{{end}}", nullptr, "range can't iterate over"},
    {"range variable scope", "{{range $x := .Photos}}{{end}}{{$x}}", nullptr, "undefined variable"},
    {"with sets dot", "{{with .Cover}}{{.URL}}{{end}}", "https://e.x/a.jpg", nullptr},
    {"with else", "{{with .Cover}}x{{else}}none{{end}}", "none", nullptr, Record::Empty},
    {"else with", "{{with .Cover}}a{{else with \"t\"}}{{.}}{{else}}c{{end}}", "t", nullptr,
     Record::Empty},
    {"else with falls through", "{{with .Cover}}a{{else with .Title}}b{{else}}c{{end}}", "c",
     nullptr, Record::Empty},
    {"break outside range", "{{break}}", nullptr, "{{break}} outside {{range}}"},
    {"unexpected end", "a{{end}}", nullptr, "unexpected {{end}}"},
    {"unexpected else", "{{else}}", nullptr, "unexpected {{else}}"},
    {"missing end", "{{if true}}a", nullptr, "unexpected EOF"},
    {"two elses", "{{if true}}a{{else}}b{{else}}c{{end}}", nullptr, "expected end"},
    {"error names line", "a\nb\n{{if .Nope}}{{end}}", nullptr, "t.gohtml:3:"},
};

// A called template sees its argument as the dot and none of the caller's variables; without an
// argument the dot prints as <no value>. Recursion must end in an error. The fan-out row calls
// itself twice at each level, so that error has to end the whole render: carrying on with the
// second call each time would double the work per level. Within one text a second non-empty
// definition is an error, but a body of white space counts as empty and leaves the first in place.
const Case kTemplates[] = {
    {"define and template", "{{define \"x\"}}<{{.}}>{{end}}{{template \"x\" .Title}}",
     "<Garden <Ideas>>", nullptr},
    {"template without pipeline", "{{define \"x\"}}{{.}}{{end}}{{template \"x\"}}", "<no value>",
     nullptr},
    {"block defines and runs", "{{block \"b\" .Site}}[{{.}}]{{end}}", "[Site Ideas]", nullptr},
    {"template sees no caller variables", "{{define \"x\"}}{{$v}}{{end}}{{$v := 1}}", nullptr,
     "undefined variable"},
    {"unknown template", "{{template \"nope\"}}", nullptr, "template \"nope\" not defined"},
    {"endless recursion", "{{define \"r\"}}{{template \"r\" .}}{{end}}{{template \"r\" .}}",
     nullptr, "exceeded maximum template depth"},
    {"fan-out recursion stops",
     "{{define \"r\"}}{{template \"r\" .}}{{template \"r\" .}}{{end}}{{template \"r\" .}}", nullptr,
     "exceeded"},
    {"error inside define names it", "{{define \"d\"}}\n{{.Nope}}{{end}}{{template \"d\" .}}",
     nullptr, "t.gohtml:2: in template \"d\": can't evaluate field Nope"},
    {"two non-empty definitions", "{{define \"x\"}}a{{end}}{{define \"x\"}}b{{end}}", nullptr,
     "multiple definition of template \"x\""},
    {"empty definition gives way",
     "{{define \"x\"}}a{{end}}{{define \"x\"}} {{end}}{{template \"x\"}}", "a", nullptr},
    {"define nested in control", "{{if true}}{{define \"x\"}}{{end}}{{end}}", nullptr,
     "unexpected <define>"},
    {"template name must be literal", "{{template .Title}}", nullptr, "in template clause"},
};

// and and or return the operand that decided, not a bool: {{and 1 0 2}} gives 0, and {{or 0 ""}}
// gives empty text. They stop there, so .Cover.Title is not evaluated on the empty page, where it
// would fail. print puts a space between two operands only when neither is text. Integers and
// floats do not compare with each other. A verb that does not fit its operand is reported in the
// page, as %!d(string=x), and the render still succeeds. Rows in raw C++ literals leave their
// backslashes for the template's own lexer.
const Case kBuiltins[] = {
    {"and deciding operand", "{{and 1 0 2}}|{{and 1 \"x\"}}", "0|x", nullptr},
    {"or deciding operand", "{{or 0 \"\" 3}}|{{or 0 \"\"}}", "3|", nullptr},
    {"and short-circuits", "{{and false .Cover.Title}}", "false", nullptr, Record::Empty},
    {"or short-circuits", "{{or true .Cover.Title}}", "true", nullptr, Record::Empty},
    {"not", "{{not .HasLinks}} {{not 0}}", "false true", nullptr},
    {"len", "{{len .Photos}} {{len .Title}} {{len .Links}}", "5 14 3", nullptr},
    {"len of int", "{{len 3}}", nullptr, "len of type int"},
    {"index", "{{index .Blocks 2}} {{index .Title 0}}", "<p>b</p> 71", nullptr},
    {"index out of range", "{{index .Photos 5}}", nullptr, "index out of range: 5"},
    {"index with text", "{{index .Photos \"a\"}}", nullptr,
     "cannot index slice/array with type string"},
    {"print", "{{print 1 2 \"a\" 3 \"b\" \"c\" true}}", "1 2a3bctrue", nullptr},
    {"println", "{{println 1 \"a\" .HasLinks}}", "1 a true\n", nullptr},
    {"printf verbs",
     "{{printf \"%s|%d|%v|%q|%t|%x|%X|%o|%b|%c|%%\" \"s\" 42 1.5 \"q\" true 255 255 8 5 65}}",
     "s|42|1.5|\"q\"|true|ff|FF|10|101|A|%", nullptr},
    {"printf floats",
     "{{printf \"%e|%f|%g|%.2f|%8.3f|%-6.1f|\" 1234.5678 1.5 0.000012 3.14159 2.5 1.25}}",
     "1.234568e+03|1.500000|1.2e-05|3.14|   2.500|1.2   |", nullptr},
    {"printf width flags",
     "{{printf \"[%5d][%-5d][%05d][%+d][%x][%#x][%5.2s]\" 42 42 -42 7 -255 255 \"abc\"}}",
     "[   42][42   ][-0042][+7][-ff][0xff][   ab]", nullptr},
    {"printf types and operand index", "{{printf \"%T %T %T|%[2]d %[1]v\" .Title 1 nil}}",
     "string int <nil>|1 Garden <Ideas>", nullptr},
    {"printf verb applies to elements", "{{printf \"%q\" .Blocks}}",
     "[\"<p>a</p>\" \"\" \"<p>b</p>\"]", nullptr},
    {"printf wrong verb", "{{printf \"%d\" \"x\"}}", "%!d(string=x)", nullptr},
    {"printf missing and extra", "{{printf \"%s %s\" \"a\"}}|{{printf \"%s\" \"a\" 2}}",
     "a %!s(MISSING)|a%!(EXTRA int=2)", nullptr},
    {"printf quotes", "{{printf \"%q\" \"a\\\"b\\n\xc3\xa9\"}}", "\"a\\\"b\\n\xc3\xa9\"", nullptr},
    {"printf quotes control characters", R"({{printf "%q" "\a\b\f\r\t\v\x7f\x01"}})",
     R"("\a\b\f\r\t\v\x7f\x01")", nullptr},
    {"printf quotes runes that do not print", R"({{printf "%q" "\u0085\u00a0\U000e0001"}})",
     R"("\u0085\u00a0\U000e0001")", nullptr},
    {"printf quotes in ASCII", R"({{printf "%+q" "\u00e9\u263a\U0001f600"}})",
     R"("\u00e9\u263a\U0001f600")", nullptr},
    {"printf quotes bytes that are no UTF-8", R"({{printf "%q" "a\xffb"}})", R"("a\xffb")",
     nullptr},
    {"printf quotes integers as runes",
     R"({{printf "%q %q %q %q %q %q %q" 65 10 39 92 127 133 -1}})",
     "'A' '\\n' '\\'' '\\\\' '\\x7f' '\\u0085' '\xef\xbf\xbd'", nullptr},
    {"printf record", "{{printf \"%v|%+v\" .Cover (index .Links 0)}}",
     "&{https://e.x/a.jpg First & best}|{Slug:one Title:One Keyword:one}", nullptr},
    {"eq", "{{eq 1 1}} {{eq \"a\" \"b\"}} {{eq 3 1 2 3}} {{eq .Title \"Garden <Ideas>\"}}",
     "true false true true", nullptr},
    {"eq nil reference", "{{eq .Cover nil}}", "true", nullptr, Record::Empty},
    {"eq incompatible", "{{eq 1 \"1\"}}", nullptr, "incompatible types for comparison"},
    {"eq lists", "{{eq .Photos .Photos}}", nullptr, "non-comparable type"},
    {"ne lt le gt ge", "{{ne 1 2}} {{lt 1 2}} {{le 2 2}} {{gt \"b\" \"a\"}} {{ge 1.5 2.5}}",
     "true true true true false", nullptr},
    {"lt of bools", "{{lt true false}}", nullptr, "invalid type for comparison"},
    {"lt int and float", "{{lt 1 1.5}}", nullptr, "incompatible types for comparison"},
    {"html", "{{html \"<a href='x'>&\\\"\"}}", "&lt;a href=&#39;x&#39;&gt;&amp;&#34;", nullptr},
    {"js", "{{js \"it's <b> \\\"q\\\" a=b\\n\"}}",
     "it\\'s \\u003Cb\\u003E \\\"q\\\" a\\u003Db\\u000A", nullptr},
    {"urlquery", "{{urlquery \"a b&c=d/é\"}}", "a+b%26c%3Dd%2F%C3%A9", nullptr},
    {"escapers print several operands", "{{html 1 2}}", "1 2", nullptr},
    {"call non-function", "{{call .Title}}", nullptr, "non-function"},
    {"wrong argument count", "{{not 1 2}}", nullptr, "wrong number of args for not: want 1 got 2"},
    {"unknown function", "{{nosuch 1}}", nullptr, "function \"nosuch\" not defined"},
};

// Functions the caller registers: arguments are converted to their
// parameters' types, and their failures name them.
const Case kRegistered[] = {
    {"integer parameters", "{{add 2 3}} {{add -7 2}}", "5 -5", nullptr},
    {"a whole float is an integer", "{{add 2.0 1}}", "3", nullptr},
    {"a fraction is not", "{{add 1.5 1}}", nullptr, "expected int; got number 1.5"},
    {"text is not", "{{add .Title 1}}", nullptr, "expected int; got string"},
    {"argument count", "{{add 1}}", nullptr, "wrong number of args for add: want 2 got 1"},
    {"list parameter", "{{range drop .Photos 2}}{{.Title}},{{end}}", "Third,Fourth,Fifth,",
     nullptr},
    {"failure names the function", "{{drop .Photos -1}}", nullptr,
     "error calling drop: negative start"},
    {"list of another type", "{{drop .Links 1}}", nullptr,
     "wrong type for argument 1 of drop: expected []Photo; got []Link"},
    {"from a pipe", "{{.Photos | len | add 1}}", "6", nullptr},
};

// printf's widths and precisions go up to 1,000,000 and no further, so that
// no page can ask for more. A number written in the format that grows past
// the bound ends the format ("%!(NOVERB)", the operands then extra); a *
// operand past it prints "%!(BADWIDTH)" or "%!(BADPREC)" and the verb goes
// on without it; a list or record, whose elements each take the width, may
// pad with no more than that in all. The expected page is made of pieces,
// each repeated a number of times.
struct Piece {
  const char* text;
  // Left off for a piece that occurs once, as in {"7|"}.
  size_t times = 1;
};

// There is no error field and no choice of record, because a refused width or precision is
// reported in the page itself, and each row runs against the full page.
struct BoundCase {
  const char* name;
  const char* text;
  // Joined in order by expected(), so a page of a million bytes can be given in a few pieces.
  std::vector<Piece> want;
};

// The padding counts follow from the text: 7 in a width of 1,000,000 takes 999,999 spaces, and
// +1.50 takes 999,995 zeros between sign and digits. For a list the padding is added up over its
// elements. At width 333338 the two blocks of 8 bytes take 333,330 each and the empty one 333,338,
// 999,998 in all; at 333339 the sum is 1,000,001 and the width is refused. The long float rows
// expect the exact decimal value of the stored double, not its shortest form.
const BoundCase kFormatBounds[] = {
    // Widths written as digits.
    {"digit width at the bound", R"({{printf "%1000000d|" 7}})", {{" ", 999999}, {"7|"}}},
    {"digit width at the bound, left-aligned",
     R"({{printf "%-1000000s|" "ab"}})",
     {{"ab"}, {" ", 999998}, {"|"}}},
    {"zero padding at the bound", R"({{printf "%01000000d" -7}})", {{"-"}, {"0", 999998}, {"7"}}},
    {"zero padding of a float at the bound",
     R"({{printf "%+01000000.2f" 1.5}})",
     {{"+"}, {"0", 999995}, {"1.50"}}},
    {"hexadecimal text at the bound", R"({{printf "%1000000x" "ab"}})", {{" ", 999996}, {"6162"}}},
    {"quoted text at the bound",
     R"({{printf "%-1000000q|" "a"}})",
     {{"\"a\""}, {" ", 999997}, {"|"}}},
    {"code point at the bound", R"({{printf "%1000000U" 65}})", {{" ", 999994}, {"U+0041"}}},
    {"digit width just past the bound",
     R"({{printf "%1000001d|%d" 7 8}})",
     {{"%!(NOVERB)%!(EXTRA int=7, int=8)"}}},
    {"digit width far past the bound",
     R"({{printf "%99999999999999999999999d" 7}})",
     {{"%!(NOVERB)%!(EXTRA int=7)"}}},
    {"the width the template fuzz target found",
     R"({{printf "%500700000.v0k" 1}})",
     {{"%!(NOVERB)%!(EXTRA int=1)"}}},
    {"verbs before a refused width are printed",
     R"({{printf "a%d b%1000001d c%d" 1 2 3}})",
     {{"a1 b%!(NOVERB)%!(EXTRA int=2, int=3)"}}},
    {"operand index past the bound", R"({{printf "%[10000000000]d" 7}})", {{"%!d(BADINDEX)"}}},
    // Precisions written as digits.
    {"digit precision at the bound", R"({{printf "%.1000000d" 7}})", {{"0", 999999}, {"7"}}},
    {"leading zeros do not count", R"({{printf "%.0001000000d" 7}})", {{"0", 999999}, {"7"}}},
    {"fixed float precision at the bound",
     R"({{printf "%.1000000f" 0.5}})",
     {{"0.5"}, {"0", 999999}}},
    {"exponent float precision at the bound",
     R"({{printf "%.1000000e" -1.5}})",
     {{"-1.5"}, {"0", 999999}, {"e+00"}}},
    {"hexadecimal float precision at the bound",
     R"({{printf "%.1000000x" 1.0}})",
     {{"0x1."}, {"0", 1000000}, {"p+00"}}},
    {"float precision past 300 is kept", R"({{printf "%.500f" 0.5}})", {{"0.5"}, {"0", 499}}},
    {"a long float is printed whole",
     R"({{printf "%.300f" 1e308}})",
     {{"100000000000000001097906362944045541740492309677311846336810682903157585404911491537163328"
       "978494688899061249669721172515611590283743140088328307009198146046031271664502933027185697"
       "489699588559043338384466165001178426897626212945177628091195786707458122783970171784415105"
       "291802893207873272974885715430223118336."},
      {"0", 300}}},
    {"%g drops the zeros of a precision at the bound",
     R"({{printf "%.1000000g" 0.1}})",
     {{"0.1000000000000000055511151231257827021181583404541015625"}}},
    {"text precision at the bound",
     R"({{printf "%.1000000s|%.1000000q" "abc" "d"}})",
     {{"abc|\"d\""}}},
    {"digit precision just past the bound",
     R"({{printf "%.1000001d|" 7}})",
     {{"%!(NOVERB)%!(EXTRA int=7)"}}},
    {"float precision just past the bound",
     R"({{printf "%5.1000001f" 1.5}})",
     {{"%!(NOVERB)%!(EXTRA float64=1.5)"}}},
    // Widths and precisions taken from operands.
    {"* width at the bound", R"({{printf "%*d|" 1000000 7}})", {{" ", 999999}, {"7|"}}},
    {"negative * width at the bound",
     R"({{printf "%*d|" -1000000 7}})",
     {{"7"}, {" ", 999999}, {"|"}}},
    {"* width just past the bound, both signs",
     R"({{printf "%*d|%*d|" 1000001 7 -1000001 8}})",
     {{"%!(BADWIDTH)7|%!(BADWIDTH)8|"}}},
    {"* width far past the bound, both signs",
     R"({{printf "%*d|%*d|" 9223372036854775807 7 -9223372036854775807 8}})",
     {{"%!(BADWIDTH)7|%!(BADWIDTH)8|"}}},
    {"* precision at the bound", R"({{printf "%.*d" 1000000 7}})", {{"0", 999999}, {"7"}}},
    {"* precision past the bound, both signs",
     R"({{printf "%.*d|%.*f|%.*d|%.*s" 1000001 7 9223372036854775807 1.5 -1000001 8 -1 "ab"}})",
     {{"%!(BADPREC)7|%!(BADPREC)1.500000|%!(BADPREC)8|%!(BADPREC)ab"}}},
    {"* width and precision past the bound",
     R"({{printf "%*.*d|" 1000001 -1000001 7}})",
     {{"%!(BADWIDTH)%!(BADPREC)7|"}}},
    // Lists and records: the width goes to every element.
    {"list padding just within the bound",
     R"({{printf "%333338v" .Blocks}})",
     // 333330 + 333338 + 333330 = 999998 bytes of padding
     {{"["}, {" ", 333330}, {"<p>a</p> "}, {" ", 333338}, {" "}, {" ", 333330}, {"<p>b</p>]"}}},
    {"list padding just past the bound",
     R"({{printf "%333339v|" .Blocks}})",
     {{"%!(BADWIDTH)[<p>a</p>  <p>b</p>]|"}}},
    {"quoted list past the bound",
     R"({{printf "%-1000000q" .Blocks}})",
     {{"%!(BADWIDTH)[\"<p>a</p>\" \"\" \"<p>b</p>\"]"}}},
    {"list with a * width past the bound",
     R"({{printf "%*v" 500000 .Blocks}})",
     {{"%!(BADWIDTH)[<p>a</p>  <p>b</p>]"}}},
    {"record past the bound",
     R"({{printf "%1000000v" .Cover}})",
     {{"%!(BADWIDTH)&{https://e.x/a.jpg First & best}"}}},
    {"list of records past the bound",
     R"({{printf "%+1000000v" (drop .Photos 4)}})",
     {{"%!(BADWIDTH)[{URL:https://e.x/e.jpg Title:Fifth}]"}}},
};

// Builds the expected page by joining the pieces in order, each repeated as often as it says.
std::string expected(const std::vector<Piece>& pieces) {
  std::string out;
  for (const Piece& p : pieces) {
    std::string_view text = p.text;
    // A single byte repeated up to a million times is appended in one call; longer texts are
    // copied one at a time. Both ways add nothing when times is 0.
    if (text.size() == 1) {
      out.append(p.times, text[0]);
    } else {
      for (size_t i = 0; i < p.times; ++i) out += text;
    }
  }
  return out;
}

// Each of these tests walks one table, so a failure names the group by its test and the row by the
// trace set in check().
TEST(TemplateLanguage, TextCommentsAndTrimMarkers) {
  for (const Case& c : kText) check(c);
}
TEST(TemplateLanguage, FieldsAndReferences) {
  for (const Case& c : kFields) check(c);
}
TEST(TemplateLanguage, Variables) {
  for (const Case& c : kVariables) check(c);
}
TEST(TemplateLanguage, Literals) {
  for (const Case& c : kLiterals) check(c);
}
TEST(TemplateLanguage, Pipelines) {
  for (const Case& c : kPipelines) check(c);
}
TEST(TemplateLanguage, ControlStructures) {
  for (const Case& c : kControl) check(c);
}
TEST(TemplateLanguage, DefineTemplateBlock) {
  for (const Case& c : kTemplates) check(c);
}
TEST(TemplateLanguage, BuiltinFunctions) {
  for (const Case& c : kBuiltins) check(c);
}
// Relies on add and drop being among the functions that run() puts into each set. Rows for
// variables, pipelines and format bounds use them too.
TEST(TemplateLanguage, RegisteredFunctions) {
  for (const Case& c : kRegistered) check(c);
}

// Has its own loop because the expected pages must first be built from pieces. A render that fails
// here ends the whole test, since the ASSERT stands in the test body and not in check().
TEST(TemplateLanguage, FormattingIsBounded) {
  for (const BoundCase& c : kFormatBounds) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.text);
    auto got = run(c.text, Record::Full);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    std::string want = expected(c.want);
    // Compared separately because a wrong amount of padding is easiest to see as a difference in
    // length.
    EXPECT_EQ(got->size(), want.size());
    // EXPECT_EQ would print both pages on failure, and they can be a million bytes long. This
    // prints at most the first 200 bytes of the page that came out.
    EXPECT_TRUE(*got == want) << got->substr(0, 200);
  }
}

// The expected pages are built around a plain %v of the same record, so the test does not depend
// on how a whole Page is printed, only on what is put around it.
TEST(TemplateLanguage, FormattingARecordIsBounded) {
  // The format the fuzz target found, on the whole record: no width, and the
  // record printed once as an extra operand.
  auto plain = run(R"({{printf "%v" .}})", Record::Full);
  // plain is read in both comparisons below, so the test cannot go on without it.
  ASSERT_TRUE(plain.has_value()) << plain.error().message;
  auto found = run(R"({{printf "%500700000.v0k" .}})", Record::Full);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(*found, "%!(NOVERB)%!(EXTRA Page=" + *plain + ")");
  // Each of its fields would take the width: refused as a whole.
  auto padded = run(R"({{printf "%1000000v" .}})", Record::Full);
  ASSERT_TRUE(padded.has_value()) << padded.error().message;
  // A refused width is dropped for the whole record, so what follows the notice equals the print
  // without a width.
  EXPECT_EQ(*padded, "%!(BADWIDTH)" + *plain);
}

}  // namespace
