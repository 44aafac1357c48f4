/*
 * Parses YAML text with yaml-cpp and returns the tree only after a bounded walk over it.
 * LoadDocument turns parser exceptions into Error values, then passes the tree to CheckTree, which
 * derives a node budget from the text size and starts walk.
 */
#include "base/yamltree/tree_check.h"

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <string>

namespace tarvix::yamltree {
namespace {

constexpr size_t kMinAliasBudget = 100000;
constexpr size_t kAliasExpansion = 16;

Error at(const YAML::Mark& mark, std::string_view what) {
  const int line = mark.is_null() ? 0 : mark.line + 1;
  const int column = mark.is_null() ? 0 : mark.column + 1;
  return errors::New(fmt::format("line {}, column {}: {}", line, column, what));
}

Error refuse(const YAML::Node& node, std::string_view what) {
  return at(node.Mark(), std::string("the document ") + std::string(what));
}

// Depth-first in document order, keys before their values; the depth bound
// keeps the recursion short.
Error walk(const YAML::Node& node, int depth, size_t& nodesLeft) {
  // A one-key cycle spends two nodes a level, key and value, so it ends here after about 2000
  // visits, long before the budget.
  if (depth > kMaxDocumentDepth) return refuse(node, "nests too deeply");
  // The counter is shared by the whole walk, and an aliased node is charged again at each visit.
  if (nodesLeft == 0) return refuse(node, "expands too much through aliases");
  --nodesLeft;
  switch (node.Type()) {
    case YAML::NodeType::Sequence:
      for (const YAML::Node& item : node) TARVIX_RETURN_IF_ERROR(walk(item, depth + 1, nodesLeft));
      return Error();
    case YAML::NodeType::Map:
      for (auto it = node.begin(); it != node.end(); ++it) {
        TARVIX_RETURN_IF_ERROR(walk(it->first, depth + 1, nodesLeft));
        TARVIX_RETURN_IF_ERROR(walk(it->second, depth + 1, nodesLeft));
      }
      return Error();
    default:
      return Error();
  }
}

}  // namespace

Error CheckTree(const YAML::Node& root, size_t textSize) {
  size_t nodesLeft = kMinAliasBudget + kAliasExpansion * textSize;
  return walk(root, 0, nodesLeft);
}

Result<YAML::Node> LoadDocument(std::string_view text) {
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::DeepRecursion& e) {
    return at(e.mark, "the document nests too deeply");
  } catch (const YAML::Exception& e) {
    // msg is used because what() already includes a position.
    if (e.mark.is_null()) return errors::New(e.msg);
    return at(e.mark, e.msg);
  }
  TARVIX_RETURN_IF_ERROR(CheckTree(root, text.size()));
  return root;
}

}  // namespace tarvix::yamltree
