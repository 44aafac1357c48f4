// Brace-delimited JSONPath templates: literal text with JSONPath expressions
// in braces, as in "{range .items[*]}{.name}{\"\\n\"}{end}". The supported
// syntax and the output rules are described in docs/jsonpath.md.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::jsonpath {

namespace ast {
struct Program;
}
class Document;

// A compiled template. Immutable apart from the missing-keys switch, and
// cheap to copy (the parsed form is shared).
class Template {
 public:
  // Compiles text; the error names the first syntax fault ("unclosed action").
  static Result<Template> Parse(std::string name, std::string_view text);

  // Writes the output for data in one write; nothing is written when the
  // template fails on data.
  Error Execute(io::Writer& out, const nlohmann::json& data) const;
  Result<std::string> ExecuteToString(const nlohmann::json& data) const;
  // The output for a document that reads as JSON without being a tree.
  Result<std::string> ExecuteOnDocument(const Document& document) const;

  // True when the template is text, literals and `range` blocks over every
  // element of the top-level list of that name ({range .items[*]}...{end})
  // that read nothing outside the element ($): its output is then the same
  // whether the list is read whole or a part at a time.
  bool RangesOnlyOver(std::string_view list) const;
  // Such a template, run on the list's parts as they come: its output is
  // that of each of its nodes in order, a range's being its output on each
  // part in turn (a document holding the part's elements under the list's
  // name), and it stops at the first error, that of the first node that
  // fails on the first part it fails on.
  size_t NodeCount() const;
  bool IsRange(size_t node) const;
  // Appends the node's output to out: a range's on part, another node's
  // without a document (part may be null). On an error, out may hold some
  // of it.
  Error ExecuteNode(size_t node, const Document* part, std::string& out) const;

  // Off by default: a path that selects nothing (a missing key, an index
  // past the end) is the error "<key> is not found" or the like. On: such a
  // path prints nothing.
  void AllowMissingKeys(bool allow) { allowMissingKeys_ = allow; }

  const std::string& Name() const { return name_; }

 private:
  Template(std::string name, std::shared_ptr<const ast::Program> program)
      : name_(std::move(name)), program_(std::move(program)) {}

  std::string name_;
  std::shared_ptr<const ast::Program> program_;
  bool allowMissingKeys_ = false;
};

}  // namespace tarvix::jsonpath
