// Turns template text into its parsed form, or the first syntax error.
#pragma once

#include <string_view>

#include "base/errors/errors.h"
#include "base/jsonpath/ast.h"

namespace tarvix::jsonpath {

Result<ast::Program> ParseProgram(std::string_view text);

}  // namespace tarvix::jsonpath
