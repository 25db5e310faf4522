// When two paths name one folder: the system's own rules for telling
// folders apart, applied to the text of a clean path.
#pragma once

#include <string>
#include <string_view>

#include "base/platform.h"

// The key under which `cleanPath` (as cleanPath() gives it) names its
// folder: two paths with the same key are the same folder. On POSIX
// systems that is the path itself. In the Windows style each element loses
// its trailing dots and spaces (the system drops them) and is compared by
// the system's case mapping of file names.
std::string folderIdentity(std::string_view cleanPath,
                           platform::PathStyle style = platform::kNativePathStyle);
