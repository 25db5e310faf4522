// The project root, fixed once at start-up before any other thread exists,
// and the join of it with further path elements.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/platform.h"

void setProjectRoot(std::string root);
const std::string& projectRoot();

// Lexical clean of a path: repeated separators collapse, "." elements vanish
// and "x/.." pairs cancel. An empty path cleans to ".". In the Windows style
// both '/' and '\' separate, a drive or UNC share at the start stays, and
// the result is joined with '\'.
std::string cleanPath(std::string_view path,
                      platform::PathStyle style = platform::kNativePathStyle);

// Whether the clean path `path` is `folder` itself or lies below it, judged
// on the text alone: both must be clean (as cleanPath gives them), and both
// relative or both absolute. An empty folder stands for the current one.
bool pathWithin(std::string_view folder, std::string_view path);

// Joins the non-empty elements with the system's separator and cleans the
// result; "" when every element is empty.
std::string joinPath(std::initializer_list<std::string_view> parts);

// The project root joined with the parts. A part is always joined onto the
// root, even when it looks absolute.
std::string projectPath(std::initializer_list<std::string_view> parts);
