// Bounds on a parsed YAML tree before anything walks it. Aliases make a
// tree a graph: a small text can stand for an enormous tree ("billion
// laughs"), and an alias inside the node it names makes a cycle. Every
// reader that walks a tree of user text checks it here first.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/errors/errors.h"

namespace YAML {
class Node;
}  // namespace YAML

namespace tarvix::yamltree {

// Trees nested deeper than this are refused: no document the CLI reads
// comes close, and its walkers recurse.
inline constexpr int kMaxDocumentDepth = 1000;

// Fails, naming the position of the node where the walk stopped, when the
// tree of a document of textSize bytes nests deeper than kMaxDocumentDepth
// ("line 3, column 5: the document nests too deeply"; a cycle of aliases
// ends so) or, through aliases, holds many times more nodes than the text
// has bytes ("line 1, column 12: the document expands too much through
// aliases"). Without aliases a tree has fewer nodes than its text has bytes.
Error CheckTree(const YAML::Node& root, size_t textSize);

// The first document of text, parsed and checked with CheckTree. Errors
// carry the position: "line 2, column 5: illegal map value", and nesting
// beyond what the parser takes is "...: the document nests too deeply".
Result<YAML::Node> LoadDocument(std::string_view text);

}  // namespace tarvix::yamltree
