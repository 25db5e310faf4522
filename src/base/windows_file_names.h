// The file names Windows cannot hold. Plain text rules, so that they are
// the same and can be tested wherever the program is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why `name`, one path element, cannot be a file name on Windows, or nothing
// when it can. Path separators are the caller's matter.
std::optional<std::string> windowsFileNameProblem(std::string_view name);
