// The database files of the data folder, in the order they are streamed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// True when the name's extension (from its last "." on), lower-cased, is
// ".db" or ".sqlite". "posts.DB" is one; "posts.sqlite3" and "notes" are not.
bool isDatabaseFileName(std::string_view name);

// The names of the database files in folder, sorted in byte order ("B.db"
// before "a.db", "10.db" before "9.db"). Folders are skipped, also those
// reached through a symbolic link. The error is the system's message.
Result<std::vector<std::string>> listDatabaseFiles(const std::string& folder);
