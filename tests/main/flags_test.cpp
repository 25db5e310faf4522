/*
 * Runs parseCommandLine on argument lists and checks the three ways it can end: Run with values,
 * Error with a message and the usage, or Help with the usage alone. The helpers keep the tables
 * short: parse supplies the program name, and with builds the expected values from the defaults.
 * The parser hands its text back in stderrText, so the tests compare strings and capture no
 * output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/command_line.h"

namespace {

// The whole usage text for a program called snipsite, tabs included. The error table and the help
// test both compare against it, so adding or rewording a flag means changing this text too.
constexpr const char* kUsage =
    "Usage of snipsite:\n"
    "  -create-csv string\n"
    "    \tPath to CREATE.csv (default \"CREATE.csv\")\n"
    "  -interactive\n"
    "    \tInteractive mode with prompts\n"
    "  -list-templates\n"
    "    \tList available templates and exit\n"
    "  -split-size int\n"
    "    \tSplit size (articles per subfolder)\n"
    "  -template string\n"
    "    \tTemplate name\n"
    "  -workers int\n"
    "    \tNumber of parallel workers\n";

// Puts the program name in front, because parseCommandLine expects it as the first element and
// repeats it in the usage. It has to be the name that kUsage contains. The list is taken by value,
// so the caller's table row is not altered.
CommandLineOutcome parse(std::vector<std::string> args) {
  args.insert(args.begin(), "snipsite");
  return parseCommandLine(args);
}

// One argument list that must parse, with the values expected afterwards. Flags that the list does
// not set are compared too, against their defaults.
struct Accepted {
  const char* label;
  std::vector<std::string> args;
  CommandLine expected;
};

// Starts from a default CommandLine and lets the row change only what its flags set, so a changed
// default needs no edit in the table. The parameter is a plain function pointer, so the lambdas
// passed in cannot capture anything.
CommandLine with(void (*change)(CommandLine&)) {
  CommandLine values;
  change(values);
  return values;
}

TEST(CommandLineTest, AcceptedArgumentsSetTheFlags) {
  // Parsing stops at the first argument that is no flag, and a lone dash counts as one: with
  // -workers 2 - -workers 3 the value stays 2. A boolean takes its value only after an equals
  // sign, so in -interactive false the word false ends the flags and the -workers behind it is not
  // read. Other flags take the next argument whatever it looks like, even -workers as a template
  // name.
  const std::vector<Accepted> cases = {
      {"nothing", {}, CommandLine{}},
      {"single dash with next value", {"-split-size", "300"}, with([](CommandLine& c) {
         c.splitSize = 300;
       })},
      {"double dash with equals", {"--split-size=300"}, with([](CommandLine& c) {
         c.splitSize = 300;
       })},
      {"hex", {"-split-size", "0x10"}, with([](CommandLine& c) { c.splitSize = 16; })},
      {"upper-case hex prefix", {"-split-size=0X1f"}, with([](CommandLine& c) {
         // The prefix may be in either case, and so may the digits: 1 * 16 + 15.
         c.splitSize = 31;
       })},
      {"leading zero is octal", {"-split-size", "010"}, with([](CommandLine& c) {
         // Here a leading zero selects base 8, so 010 is 8 and not 10.
         c.splitSize = 8;
       })},
      {"0o prefix", {"-split-size=0o17"}, with([](CommandLine& c) { c.splitSize = 15; })},
      {"binary", {"-split-size=0b101"}, with([](CommandLine& c) { c.splitSize = 5; })},
      {"underscores between digits", {"-split-size=1_000"}, with([](CommandLine& c) {
         c.splitSize = 1000;
       })},
      {"underscore after prefix", {"-split-size=0x_ff"}, with([](CommandLine& c) {
         // An underscore may follow the base prefix as well as stand between two digits; it adds
         // nothing to the value.
         c.splitSize = 255;
       })},
      {"signs", {"-split-size=-5", "-workers=+7"}, with([](CommandLine& c) {
         c.splitSize = -5;
         c.workers = 7;
       })},
      {"smallest int64", {"-workers=-9223372036854775808"}, with([](CommandLine& c) {
         c.workers = INT64_MIN;
       })},
      {"largest int64", {"-workers=9223372036854775807"}, with([](CommandLine& c) {
         c.workers = INT64_MAX;
       })},
      {"value starting with a dash is taken", {"-template", "-workers"}, with([](CommandLine& c) {
         c.templateName = "-workers";
       })},
      {"empty string value", {"-create-csv="}, with([](CommandLine& c) { c.createCsv = ""; })},
      {"equals inside the value", {"-template=a=b"}, with([](CommandLine& c) {
         c.templateName = "a=b";
       })},
      {"last value wins", {"-workers", "2", "--workers=5"}, with([](CommandLine& c) {
         c.workers = 5;
       })},
      {"boolean alone", {"-interactive", "--list-templates"}, with([](CommandLine& c) {
         c.interactive = true;
         c.listTemplates = true;
       })},
      {"boolean spellings", {"-interactive=T", "-list-templates=True"}, with([](CommandLine& c) {
         c.interactive = true;
         c.listTemplates = true;
       })},
      {"boolean set false again",
       {"-interactive", "-interactive=0", "-list-templates=FALSE"},
       CommandLine{}},
      {"boolean never takes the next argument",
       {"-interactive", "false", "-workers", "3"},
       with([](CommandLine& c) { c.interactive = true; })},
      {"first non-flag stops parsing", {"run", "-workers", "3"}, CommandLine{}},
      {"lone dash is a non-flag", {"-workers", "2", "-", "-workers", "3"}, with([](CommandLine& c) {
         c.workers = 2;
       })},
      {"double dash ends the flags", {"--", "-workers", "3"}, CommandLine{}},
      {"undefined flag after the end is ignored", {"x", "-nope"}, CommandLine{}},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.label);
    CommandLineOutcome outcome = parse(c.args);
    // Stops at a row that fails to parse and prints the message the parser gave, since comparing
    // the values would say little then.
    ASSERT_EQ(outcome.kind, CommandLineOutcome::Kind::Run) << outcome.stderrText;
    EXPECT_EQ(outcome.values.splitSize, c.expected.splitSize);
    EXPECT_EQ(outcome.values.templateName, c.expected.templateName);
    EXPECT_EQ(outcome.values.createCsv, c.expected.createCsv);
    EXPECT_EQ(outcome.values.workers, c.expected.workers);
    EXPECT_EQ(outcome.values.interactive, c.expected.interactive);
    EXPECT_EQ(outcome.values.listTemplates, c.expected.listTemplates);
    EXPECT_EQ(outcome.stderrText, "");
  }
}

// The flag is named with one dash however it was typed, and without its value, so --nope=1 is
// reported as -nope. Rejected arguments are quoted exactly as given, including a leading space.
TEST(CommandLineTest, ErrorsPrintOneLineAndTheUsage) {
  // A text that is no number at all is a parse error even when its digits have already overflowed,
  // so the parser must read to the end before it reports a range fault: twenty nines give out of
  // range, the same with an x behind them a parse error. 08 fails because the leading zero makes
  // it octal. In the quoting row the byte FF, which is not valid UTF-8, is shown as \xff, while
  // the no-break space is shown by its code point.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-workers"}, "flag needs an argument: -workers"},
      {{"-split-size", "5", "--template"}, "flag needs an argument: -template"},
      {{"-workers", "many"}, "invalid value \"many\" for flag -workers: parse error"},
      {{"-workers="}, "invalid value \"\" for flag -workers: parse error"},
      {{"-workers=1.5"}, "invalid value \"1.5\" for flag -workers: parse error"},
      {{"-workers=08"}, "invalid value \"08\" for flag -workers: parse error"},
      {{"-workers=0x"}, "invalid value \"0x\" for flag -workers: parse error"},
      {{"-workers=1__0"}, "invalid value \"1__0\" for flag -workers: parse error"},
      {{"-workers=_1"}, "invalid value \"_1\" for flag -workers: parse error"},
      {{"-workers=1_"}, "invalid value \"1_\" for flag -workers: parse error"},
      {{"-workers= 1"}, "invalid value \" 1\" for flag -workers: parse error"},
      {{"-workers=9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -workers: value out of range"},
      {{"-workers=-9223372036854775809"},
       "invalid value \"-9223372036854775809\" for flag -workers: value out of range"},
      {{"-workers=0x1_0000_0000_0000_0000"},
       "invalid value \"0x1_0000_0000_0000_0000\" for flag -workers: value out of range"},
      // Digits that overflow before the text shows it is no number at all.
      {{"-workers=99999999999999999999x"},
       "invalid value \"99999999999999999999x\" for flag -workers: parse error"},
      {{"-workers=0x1_0000_0000_0000_0000_"},
       "invalid value \"0x1_0000_0000_0000_0000_\" for flag -workers: parse error"},
      {{"-workers=-99999999999999999999.5"},
       "invalid value \"-99999999999999999999.5\" for flag -workers: parse error"},
      {{"-split-size", "say \"hi\"\\\n\t\x01\xff\u00a0"},
       "invalid value \"say \\\"hi\\\"\\\\\\n\\t\\x01\\xff\\u00a0\" for flag -split-size: parse "
       "error"},
      {{"-interactive=yes"}, "invalid boolean value \"yes\" for -interactive: parse error"},
      {{"-list-templates="}, "invalid boolean value \"\" for -list-templates: parse error"},
      {{"---workers"}, "bad flag syntax: ---workers"},
      {{"-=5"}, "bad flag syntax: -=5"},
      {{"--=x"}, "bad flag syntax: --=x"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.front());
    CommandLineOutcome outcome = parse(args);
    EXPECT_EQ(outcome.kind, CommandLineOutcome::Kind::Error);
    EXPECT_EQ(outcome.stderrText, message + "\n" + kUsage);
  }
}

// The undefined -nope comes after the help flag and would give an Error if it were read, so Help
// here also shows that parsing ends at once. A value, as in -help=1, makes no difference.
TEST(CommandLineTest, HelpPrintsTheUsageAlone) {
  for (const char* spelling : {"-h", "--h", "-help", "--help", "-help=1"}) {
    SCOPED_TRACE(spelling);
    CommandLineOutcome outcome = parse({"-workers", "3", spelling, "-nope"});
    EXPECT_EQ(outcome.kind, CommandLineOutcome::Kind::Help);
    EXPECT_EQ(outcome.stderrText, kUsage);
  }
}

// Calls the parser directly, as parse would put its own name in front. The folder and the space in
// the name must come through unchanged.
TEST(CommandLineTest, UsageNamesTheProgramAsTyped) {
  CommandLineOutcome outcome = parseCommandLine(std::vector<std::string>{"./bin/x y", "-h"});
  EXPECT_TRUE(outcome.stderrText.starts_with("Usage of ./bin/x y:\n  -create-csv string\n"));
}

}  // namespace
