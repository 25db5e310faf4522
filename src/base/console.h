// Console output. Every call writes its text with a single write, so lines
// printed from several threads never mix within a line.
#pragma once

#include <string_view>

void writeStdout(std::string_view text);
void writeStderr(std::string_view text);

// Prints "YYYY/MM/DD HH:MM:SS message" in local time on standard error and
// ends the process with exit status 1.
[[noreturn]] void fatal(std::string_view message);
