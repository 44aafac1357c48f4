// Reading YAML that someone else wrote: one document, with bounds on how deep
// it nests and how far its aliases expand, so that a small file cannot make
// a reader recurse without end or walk billions of nodes.
#pragma once

#include <yaml-cpp/node/node.h>

#include <cstddef>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::yamldoc {

// Documents nested deeper than this are refused: nothing a reader expects
// comes close, and readers walk documents recursively.
inline constexpr int kMaxDepth = 1000;

// The most nodes a document whose text is textSize bytes long may expand
// to through its aliases. Without aliases a document has fewer nodes than
// twice its bytes, so only aliases reach the bound; it is kept that low
// because readers copy what aliases stand for.
size_t ExpansionAllowance(size_t textSize);

// Walks root as a reader does, every alias expanded, and refuses what such a
// walk cannot finish: a node that contains itself through an alias ("line 1,
// column 4: the document refers to itself through an alias"), nesting deeper
// than kMaxDepth ("...: the document nests too deeply"), and a document that
// expands to more nodes than ExpansionAllowance(textSize), textSize the
// length of its text ("...: the document expands too much through aliases"). Positions are
// those of the node where the walk stopped.
Error CheckExpansion(const YAML::Node& root, size_t textSize);

// Every mapping of root, at any depth, holds each key once: keys are the
// same when their texts are, however they were quoted ("a" and a). The
// first key given again is refused by its path and both places:
// "field profiles.a: given twice (first at line 3, column 5) at line 6,
// column 5" (text::GivenTwice). A mapping reached again through an alias is
// checked once.
Error CheckUniqueKeys(const YAML::Node& root);

// The one document of a YAML stream, checked by CheckExpansion. An empty
// stream is a null node; a second document with content is an error ("line
// 3, column 1: a second document; the input must hold one"), so that nothing
// is dropped without a word. Errors of the YAML reader carry the position.
// The text is read as ReaderText gives it: a NUL byte is an error ("unexpected
// NUL byte at line 1, column 5") and every escape decodes to UTF-8.
Result<YAML::Node> LoadDocument(std::string_view text);

}  // namespace tarvix::yamldoc
