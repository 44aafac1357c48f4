// Runs a parsed template against a JSON document.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/errors/errors.h"
#include "base/jsonpath/ast.h"
#include "base/jsonpath/document.h"

namespace tarvix::jsonpath {

// The whole output, or the first error (then nothing has been produced).
// allowMissingKeys makes a path that selects nothing give no output rather
// than an error.
Result<std::string> Render(const ast::Program& program, const nlohmann::json& data,
                           bool allowMissingKeys);
// The same over a document that is not a JSON tree.
Result<std::string> Render(const ast::Program& program, const Document& document,
                           bool allowMissingKeys);

// Appends the output of the program's node to out, for a program of text,
// literals and ranges over a list's elements only: a range's over the
// elements of part, a document holding some of them under the list's name;
// the other nodes' without a document (part may be null). On an error, out
// may hold some of the node's output.
Error RenderNode(const ast::Program& program, size_t node, const Document* part, bool allowMissingKeys,
                 std::string& out);

// Whether the program is of that form for the list of that name.
bool RangesOnlyOver(const ast::Program& program, std::string_view list);

}  // namespace tarvix::jsonpath
