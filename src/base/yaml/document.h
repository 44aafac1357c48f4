// Reading YAML that someone else wrote: one document, with bounds on how deep
// it nests and how far its aliases expand, so that a small file cannot make
// a reader recurse without end or walk billions of nodes.
#pragma once

#include <yaml-cpp/node/node.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "base/text/document_depth.h"

namespace tarvix::yamldoc {

// Documents nested deeper than this are refused: nothing a reader expects
// comes close, and readers walk documents recursively.
inline constexpr int kMaxDepth = text::kMaxDocumentDepth;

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
// same when their texts are, however they were quoted ("a" and a). Merge
// keys are not keys of the mapping and may stand more than once. The
// first key given again is refused by its path and both places:
// "field profiles.a: given twice (first at line 3, column 5) at line 6,
// column 5" (text::GivenTwice). A mapping reached again through an alias is
// checked once.
Error CheckUniqueKeys(const YAML::Node& root);

// The nodes of root that it reaches more than once, through aliases, in the
// order a walk first reaches them; each is walked once.
std::vector<YAML::Node> SharedNodes(const YAML::Node& root);

// Nodes of a document looked up by identity: by their place, which is a
// node's own but for the nodes a program made (all at the start).
class NodeSet {
 public:
  // The index the node was added under, if it was.
  std::optional<size_t> Find(const YAML::Node& node) const;
  // Adds the node under the next index, unless it is there.
  size_t Add(const YAML::Node& node);
  size_t Size() const { return size_; }

 private:
  std::unordered_map<int, std::vector<std::pair<YAML::Node, size_t>>> byPlace_;
  size_t size_ = 0;
};


// Whether key is YAML's merge key, a plain "<<": "<<: *base" in a mapping
// stands for the keys of base that the mapping does not give itself. A
// quoted "<<" is a key like any other.
bool IsMergeKey(const YAML::Node& key);

// The entries of a mapping as readers that take merge keys see them: its own
// entries in order, then those of each mapping it merges ("<<: *base", or
// "<<: [*a, *b]", earlier ones first) under keys it has not given yet, the
// merged mappings' own merges resolved alike. A key the mapping itself gives
// twice stays twice, for the reader to refuse. Merging anything but a
// mapping, or merges nested deeper than kMaxDepth, is an error at its place.
Result<std::vector<std::pair<YAML::Node, YAML::Node>>> MergedEntries(const YAML::Node& map);

// The boolean a node of a document stands for as a boolean field reads it:
// a plain scalar, or one tagged !!bool, that BoolFieldValue reads; none for
// any other node (a quoted "true" too).
std::optional<bool> BoolOf(const YAML::Node& node);

// The integer a node of a document stands for: a plain scalar, or one
// tagged !!int, that the core schema reads as an integer ("017" is 17,
// "0o17" 15, "0x1F" 31) within 64 bits; none for any other node.
std::optional<int64_t> IntegerOf(const YAML::Node& node);

// What a reader of one kind of file takes at most, counted over the
// document as its readers see it, every alias expanded.
struct Limits {
  // The bytes of the scalars: an alias counts the bytes of what it stands
  // for. A document without aliases holds no more than its text.
  size_t bytes = size_t{32} << 20;
  // The nodes; 0 for ExpansionAllowance of the text alone.
  size_t nodes = 0;
  // For a file whose top level is a mapping: what a sequence there is
  // refused with, at its first byte, before the reader keeps any of it.
  std::string_view notAMapping;
};

// Request documents and other tools' files: the size limit of each kind,
// and a number of nodes far beyond any real file that keeps what a reader
// builds of them (the library's nodes, some 500 bytes each; a request's,
// some 100) within a hundred megabytes or so.
inline constexpr Limits kRequestDocumentLimits{size_t{32} << 20, 500'000, {}};
// The files read with their aliases kept as aliases (`ai job run`'s).
inline constexpr Limits kKeptDocumentLimits{size_t{32} << 20, 1'000'000, {}};
inline constexpr Limits kKubeconfigLimits{size_t{32} << 20, 500'000, "the document is not a mapping"};
inline constexpr Limits kProfilesFileLimits{size_t{1} << 20, 250'000, "expected a mapping at the top level"};
// The CLI's own state files (the token cache, the update check's and the
// feedback prompt's state), each a small mapping whose reader names a list
// for it in its own words.
inline constexpr Limits kStateFileLimits{size_t{1} << 20, 100'000, {}};

// The nodes a reader of limits' kind takes of a text textSize bytes long:
// limits.nodes, and never more than ExpansionAllowance(textSize).
size_t NodeAllowance(const Limits& limits, size_t textSize);

// What a reader has taken of a document so far, counted against the limits
// of its kind: every reader counts its nodes and the bytes of its scalars
// through one of these.
class Budget {
 public:
  Budget(const Limits& limits, size_t textSize);

  // Counts nodes holding bytes more, at the 1-based place (0 for none),
  // those of an alias's expansion when alias. Past a limit: "line 1,
  // column 9: the document holds too many nodes", or once an alias has
  // been counted "...: the document expands too much through aliases";
  // nothing is counted then.
  Error Add(int line, int column, size_t nodes, size_t bytes, bool alias);

  size_t NodesLeft() const { return nodesLeft_; }
  size_t BytesLeft() const { return bytesLeft_; }

 private:
  size_t nodesLeft_;
  size_t bytesLeft_;
  bool expanded_ = false;
};

// Walks the events of text (read as ReaderText gives it) without keeping
// any, and refuses a document the readers could not hold within limits:
// "line 4, column 9: the document expands too much through aliases" at the
// alias that passes limits.bytes or the nodes, "line 1, column 1: the
// document holds too many nodes" past limits.nodes without one, an alias of
// a node inside itself ("... refers to itself through an alias", at the
// node), nesting past kMaxDepth with aliases expanded, a second document
// with content, and a top level of the wrong kind (limits.notAMapping, at
// its first byte).
Error CheckBudget(std::string_view readable, size_t textSize, const Limits& limits);

// The one document of a YAML stream, checked by CheckBudget with limits and
// by CheckExpansion. An empty
// stream is a null node; a second document with content is an error ("line
// 3, column 1: a second document; the input must hold one"), so that nothing
// is dropped without a word. Errors of the YAML reader carry the position.
// The text is read as ReaderText gives it: a NUL byte is an error ("unexpected
// NUL byte at line 1, column 5") and every escape decodes to UTF-8.
Result<YAML::Node> LoadDocument(std::string_view text, const Limits& limits = kRequestDocumentLimits);

// The first content byte of a document's text (past a byte order mark,
// blanks, comments, directives, a "---" and the root's tag and anchor), and
// whether it begins a sequence: "[", or "-" before a blank.
struct RootStart {
  size_t offset = 0;
  bool sequence = false;
};
RootStart FindRootStart(std::string_view text);

}  // namespace tarvix::yamldoc
