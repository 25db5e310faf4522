// Files that must never be seen half written, even when the run is stopped
// while it writes them: written whole under a temporary name in the same
// folder, then renamed into place, so that the name holds the old content
// until the new content is complete.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/platform.h"

// Whether `path` can be replaced by renaming: nothing stands at the name,
// or a plain file does. A link, a device or a folder there is written
// through (or fails) as it always has, in place.
bool replaceableByRename(const std::string& path);

// The temporary name `path` is written under: in its folder, hidden, and
// named after it ("site/.sitemap.xml.part").
std::string temporaryNameFor(const std::string& path);

// Renames the finished temporary file into place; on failure the temporary
// file is removed. The error reads "rename <temporary> <path>: <reason>".
Status renameIntoPlace(const std::string& temporary, const std::string& path);

// Removes a temporary file that will not be renamed into place.
void discardTemporary(const std::string& temporary);

// Writes `content` as the whole file at `path` (created with `mode` before
// the mask), under a temporary name renamed into place where the path
// allows it, else in place. Warns like writeFileReporting, naming `path`,
// and returns true only when the file was written whole; `stamp` as there.
bool writeFileReplacing(const std::string& path, std::string_view content, int mode,
                        platform::FileStamp* stamp = nullptr);
