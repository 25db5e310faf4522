// The templates an operator may pick by name or number.
#pragma once

#include <string>
#include <vector>

// The names of the files "<name>.gohtml" in the project's templates folder,
// without their extension and in byte order. Folders and the page templates
// "index", "article" and "layout" are left out. An unreadable folder gives an
// empty list.
std::vector<std::string> getAvailableTemplates();
