// The command line as an operator meets it: help, errors and exit statuses,
// all before any file is read.
#include <gtest/gtest.h>

#include "e2e/cli_expect.h"
#include "support/project.h"

namespace {

using testing_support::Project;
using testing_support::runProgram;
using testing_support::TempDir;

// Help is asked for after a valid -workers flag, so flags before it are parsed and then have no
// effect. The spellings -h, --help and -help must give the same result.
TEST(CliFlagsTest, HelpNeedsNoProjectAndExitsZero) {
  TempDir empty;  // no config.json anywhere near
  for (const char* help : {"-h", "--help", "-help"}) {
    SCOPED_TRACE(help);
    auto result = runProgram(SNIPSITE_BINARY, {"-workers", "2", help}, empty.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    // The usage goes to stderr and names the program by the path it was launched with.
    EXPECT_EQ(result.err, cli_expect::usage(SNIPSITE_BINARY));
  }
}

TEST(CliFlagsTest, ErrorsPrintMessageAndUsageAndExitTwo) {
  TempDir empty;
  // 99999999999999999999 lies beyond 64 bits and is reported as out of range. With a trailing x it
  // is a parse error instead, so bad syntax outranks the size of the number.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-bogus"}, "flag provided but not defined: -bogus"},
      {{"-workers", "many"}, "invalid value \"many\" for flag -workers: parse error"},
      {{"-split-size=99999999999999999999"},
       "invalid value \"99999999999999999999\" for flag -split-size: value out of range"},
      {{"-split-size", "99999999999999999999x"},
       "invalid value \"99999999999999999999x\" for flag -split-size: parse error"},
      {{"-interactive=maybe"}, "invalid boolean value \"maybe\" for -interactive: parse error"},
      {{"-template"}, "flag needs an argument: -template"},
      {{"---workers=1"}, "bad flag syntax: ---workers=1"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    auto result = runProgram(SNIPSITE_BINARY, args, empty.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The comparison is exact: the message comes first without a time stamp, unlike the fatal
    // lines, which carry one.
    EXPECT_EQ(result.err, message + "\n" + cli_expect::usage(SNIPSITE_BINARY));
  }
}

// The summary is printed before CREATE.csv is read, so a project without
// one shows the effective settings and then ends on the missing file.
TEST(CliFlagsTest, ParsingStopsAtTheFirstNonFlag) {
  Project project;
  project.writeConfig(R"({"split_size": 100})");
  // A bare word, "--" or a lone "-" ends the flags, so what follows leaves 100 and 1 in place.
  // Integers take base prefixes: 0x10 is 16 and 010 is octal 8. A repeated flag counts by its last
  // value, and -4, not being positive, falls back to the file's 100 rather than to the earlier 7.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"now", "-split-size", "7", "-workers", "3"}, cli_expect::summary(100, "", 1)},
      {{"-workers", "3", "--", "-split-size", "7"}, cli_expect::summary(100, "", 3)},
      {{"-split-size", "0x10", "-", "-workers", "3"}, cli_expect::summary(16, "", 1)},
      {{"-interactive=false", "-split-size", "010"}, cli_expect::summary(8, "", 1)},
      {{"-split-size", "7", "-split-size=-4"}, cli_expect::summary(100, "", 1)},
  };
  for (const auto& [args, summary] : cases) {
    SCOPED_TRACE(args.front());
    auto result = project.run(args);
    // Status 1 marks a failure after the command line was accepted; errors in the line itself give
    // 2.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, summary);
    cli_expect::fatalLine(result.err, "Error reading CREATE.csv: cannot open " +
                                          project.printed("CREATE.csv") +
                                          ": No such file or directory");
  }
}

}  // namespace
