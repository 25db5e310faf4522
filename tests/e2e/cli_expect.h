// Expected texts shared by the command-line tests.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace cli_expect {

// A fatal line: "YYYY/MM/DD HH:MM:SS message\n" and nothing else.
inline void fatalLine(const std::string& err, const std::string& message) {
  static const std::regex stamp(
      R"(\d{4}/(0[1-9]|1[0-2])/(0[1-9]|[12]\d|3[01]) ([01]\d|2[0-3]):[0-5]\d:[0-5]\d )");
  ASSERT_GE(err.size(), 20u) << err;
  EXPECT_TRUE(std::regex_match(err.substr(0, 20), stamp)) << err;
  EXPECT_EQ(err.substr(20), message + "\n");
}

// A fatal line whose message begins with `prefix`; what follows it is
// worded by another layer.
inline void fatalLineStartingWith(const std::string& err, const std::string& prefix) {
  static const std::regex stamp(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  ASSERT_GE(err.size(), 20u) << err;
  EXPECT_TRUE(std::regex_match(err.substr(0, 20), stamp)) << err;
  EXPECT_TRUE(err.substr(20).starts_with(prefix)) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

inline std::string usage(const std::string& program) {
  return "Usage of " + program +
         ":\n"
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
}

inline std::string summary(long splitSize, const std::string& templateName, long workers,
                           const std::string& createCsv = "CREATE.csv") {
  return "Split size  : " + std::to_string(splitSize) + "\nTemplate    : " + templateName +
         "\nWorkers     : " + std::to_string(workers) + "\nCreate CSV  : " + createCsv + "\n" +
         std::string(40, '-') + "\n";
}

}  // namespace cli_expect
