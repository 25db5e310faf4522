// Parser: turns the text of one template file into trees, the file's own
// top level plus one tree per define or block inside it.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "template/functions.h"
#include "template/nodes.h"

namespace tmpl {

// Controls and parenthesised pipelines may nest this deep.
inline constexpr int kMaxParseDepth = 200;

// Parses text as the template called name, calling `functions` and the
// built-ins. Within one text a name may have only one non-empty
// definition; an empty one gives way to a non-empty one. Errors read
// "name:line: what went wrong".
Result<std::vector<std::shared_ptr<Tree>>> parseTemplate(std::string_view name,
                                                         std::string_view text,
                                                         std::span<const Function> functions = {});

}  // namespace tmpl
