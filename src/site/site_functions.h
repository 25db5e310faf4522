// The functions a site's templates call besides the built-ins of the
// language: text helpers, the markup of paragraphs and figures, and list
// slicing. They win over a built-in of the same name ("slice").
#pragma once

#include <span>

#include "template/functions.h"

std::span<const tmpl::Function> siteFunctions();
