/*
 * Parses template text into a shared program and runs it, whole or one node at a time, under the
 * template's missing-keys switch. Exceptions of the JSON library thrown during a run are caught
 * here and returned as ordinary errors.
 */
#include "base/jsonpath/jsonpath.h"

#include <nlohmann/json.hpp>

#include "base/jsonpath/ast.h"
#include "base/jsonpath/evaluator.h"
#include "base/jsonpath/parser.h"

namespace tarvix::jsonpath {

Result<Template> Template::Parse(std::string name, std::string_view text) {
  Result<ast::Program> program = ParseProgram(text);
  if (!program) return program.error();
  // The program is const, so copies of a template can share it while each keeps its own switch.
  return Template(std::move(name),
                  std::make_shared<const ast::Program>(std::move(program).value()));
}

Result<std::string> Template::ExecuteToString(const nlohmann::json& data) const {
  try {
    return Render(*program_, data, allowMissingKeys_);
  } catch (const nlohmann::json::exception& e) {
    return errors::New(e.what());
  }
}

Result<std::string> Template::ExecuteOnDocument(const Document& document) const {
  try {
    return Render(*program_, document, allowMissingKeys_);
  } catch (const nlohmann::json::exception& e) {
    return errors::New(e.what());
  }
}

// The qualifier is needed: the member of the same name hides the free function.
bool Template::RangesOnlyOver(std::string_view list) const { return jsonpath::RangesOnlyOver(*program_, list); }

size_t Template::NodeCount() const { return program_->nodes.size(); }

// The index is not checked, so it must be below NodeCount().
bool Template::IsRange(size_t node) const { return std::holds_alternative<ast::RangeNode>(program_->nodes[node].value); }

Error Template::ExecuteNode(size_t node, const Document* part, std::string& out) const {
  try {
    return RenderNode(*program_, node, part, allowMissingKeys_, out);
  } catch (const nlohmann::json::exception& e) {
    return errors::New(e.what());
  }
}

Error Template::Execute(io::Writer& out, const nlohmann::json& data) const {
  Result<std::string> text = ExecuteToString(data);
  if (!text) return text.error();
  return out.Write(*text);
}

}  // namespace tarvix::jsonpath
