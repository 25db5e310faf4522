// Reading whole files, with the system's description of a failure.
#pragma once

#include <string>

#include "base/error.h"

// Reads everything from an open descriptor.
Result<std::string> readAllFromDescriptor(int fd);

// Opens, reads and closes a file. The error is the system's message alone.
Result<std::string> readFileContents(const std::string& path);
