// Parsing of rule expressions into a syntax tree.
#pragma once

#include <string_view>

#include "base/errors/errors.h"
#include "cli/validation/cel/ast.h"

namespace tarvix::validation::cel {

// Parses one expression. Syntax outside the supported subset is an error.
Result<ExprPtr> Parse(std::string_view source);

}  // namespace tarvix::validation::cel
