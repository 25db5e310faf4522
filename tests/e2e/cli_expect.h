// Expected texts shared by the command-line tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace cli_expect {

// Whether `text` is a time stamp "YYYY/MM/DD HH:MM:SS " with a real month,
// day, hour, minute and second. Checked by hand: the pattern is fixed, and
// a regular expression would be compiled into every test program using it.
inline bool isTimeStamp(std::string_view text) {
  static constexpr std::string_view shape = "dddd/dd/dd dd:dd:dd ";
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
  }
  const auto number = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  const int month = number(5), day = number(8);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && number(11) <= 23 &&
         number(14) <= 59 && number(17) <= 59;
}

// A fatal line: "YYYY/MM/DD HH:MM:SS message\n" and nothing else.
inline void fatalLine(const std::string& err, const std::string& message) {
  ASSERT_GE(err.size(), 20u) << err;
  EXPECT_TRUE(isTimeStamp(std::string_view(err).substr(0, 20))) << err;
  EXPECT_EQ(err.substr(20), message + "\n");
}

// A fatal line whose message begins with `prefix`; what follows it is
// worded by another layer.
inline void fatalLineStartingWith(const std::string& err, const std::string& prefix) {
  ASSERT_GE(err.size(), 20u) << err;
  EXPECT_TRUE(isTimeStamp(std::string_view(err).substr(0, 20))) << err;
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
