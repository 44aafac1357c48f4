// Reading YAML that someone else wrote: one document, with bounds on how deep
// it nests and how far its aliases expand, so that a small file cannot make
// a reader recurse without end or walk billions of nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/errors/errors.h"
#include "base/yaml/node.h"

namespace tarvix::yamldoc {

// The most nodes a document whose text is textSize bytes long may expand
// to through its aliases. Without aliases a document has fewer nodes than
// twice its bytes, so only aliases reach the bound; it is kept that low
// because readers copy what aliases stand for.
size_t ExpansionAllowance(size_t textSize);

// What a reader of one kind of file takes at most, counted over the
// document as its readers see it, every alias expanded.
struct Limits {
  // The bytes of the scalars: an alias counts the bytes of what it stands
  // for. A document without aliases holds no more than its text.
  size_t bytes = size_t{32} << 20;
  // The nodes; 0 for ExpansionAllowance of the text alone.
  size_t nodes = 0;
  // For a file whose top level is a mapping: what a sequence there is
  // refused with, where its content begins, before the reader keeps any of
  // it.
  std::string_view notAMapping;
};

// Request documents and other tools' files: the size limit of each kind,
// and a number of nodes far beyond any real file that keeps what a reader
// builds of them (a request's nodes some 100 bytes each, a document's some
// 150) within a hundred megabytes or so.
inline constexpr Limits kRequestDocumentLimits{size_t{32} << 20, 500'000, {}};
// The files of `ai job run`: its task file and its run configuration.
inline constexpr Limits kRunFileLimits{size_t{32} << 20, 1'000'000, {}};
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

// What a reader that takes less than the whole of a document tells the
// builder while it reads: it sees each collection before its content is
// read and each mapping's key once read, so that it can refuse the
// document, or end the reading at a collection it will refuse whatever the
// collection holds (reading a long list only to refuse it takes seconds).
class ReadingGuide {
 public:
  // Where a collection stands in the one around it.
  enum class Role { kRoot, kItem, kKey, kValue };

  virtual ~ReadingGuide() = default;
  // Before the content of the collection that event starts is read: an
  // error refuses the document; true keeps the collection without its
  // content and ends the reading there, the document what was read up to
  // it (nothing after it is read, and no second document looked for).
  virtual Result<bool> Open(const Event& event, Role role) = 0;
  // At the end of each collection that Open let the reading go into.
  virtual void Close() = 0;
  // A mapping's key once read: a scalar, an alias, or a collection at its
  // end.
  virtual void Key(const Node& key) = 0;
};

// The one document of a YAML stream, read within limits: the reader
// refuses, at its place, an alias that passes limits.bytes or the nodes
// ("line 4, column 9: the document expands too much through aliases"),
// more nodes than limits.nodes without one ("...: the document holds too
// many nodes"), nesting past kMaxDepth with aliases expanded ("...: the
// document nests too deeply"), a top level of the wrong kind
// (limits.notAMapping), and what EventReader refuses. An empty stream is a
// null node; a second document with content is an error ("line 3, column
// 1: a second document; the input must hold one"), so that nothing is
// dropped without a word. The text is checked and decoded as DecodedText
// does. Given a guide, the reading may end before the text does.
Result<Node> LoadDocument(std::string_view text, const Limits& limits = kRequestDocumentLimits,
                          ReadingGuide* guide = nullptr);

// The first document of a YAML stream, for files whose readers decide
// themselves about what follows it, read within limits as LoadDocument
// reads the one document.
struct FirstDocument {
  // None when the stream holds no document at all.
  std::optional<Node> root;
  // True when anything but the end of the text follows the first document:
  // a further document, even an empty or malformed one, which is not read.
  bool further = false;
};
Result<FirstDocument> LoadFirstDocument(std::string_view text, const Limits& limits);

// How the reader of a file tells its keys apart.
enum class KeyReading {
  // By their texts, however they were quoted or tagged ("a" and a).
  kText,
  // By the strings they stand for (StringOf), as kubectl reads them: a key
  // of binary data is the bytes it decodes to, so that !!binary
  // Y2x1c3RlcnM= is clusters and !!binary clusters another key.
  kString,
};

// Every mapping of root, at any depth, holds each key once, the keys told
// apart as reading reads them. Merge keys "<<", and !!merge on a key of no
// text ("!!merge : *base"), are not keys of the mapping and may stand more
// than once; a key of other text tagged !!merge counts as a key of its
// text. The first key given again is refused by its path and both places:
// "field profiles.a: given twice (first at line 3, column 5) at line 6,
// column 5" (text::GivenTwice). A mapping reached again through an alias is
// checked once.
Error CheckUniqueKeys(const Node& root, KeyReading reading = KeyReading::kText);

// The string a reader that reads one in a scalar takes from it: its text,
// or the bytes binary data (!!binary) stands for; empty for null.
std::string StringOf(const Node& node);

// Nodes of a document looked up by identity.
class NodeSet {
 public:
  // The index the node was added under, if it was.
  std::optional<size_t> Find(const Node& node) const;
  // Adds the node under the next index, unless it is there.
  size_t Add(const Node& node);
  size_t Size() const { return byNode_.size(); }

 private:
  std::unordered_map<const void*, size_t> byNode_;
};

// The nodes of root that it reaches more than once, through aliases, in the
// order a walk reaches them again, each as the walk first reached it (at the
// place the file wrote it); each is walked once.
std::vector<Node> SharedNodes(const Node& root);

// Whether key is YAML's merge key, as PyYAML takes it: a "<<" that is read
// by its text (plain, or under the non-specific tag "!"), or a node tagged
// !!merge (on a key of no text too: "!!merge : *base"). "<<: *base" in a
// mapping stands for the keys of base that the mapping does not give
// itself. A quoted "<<", or one tagged !!str, is a key like any other.
bool IsMergeKey(const Node& key);

// The entries of a mapping as readers that take merge keys see them: its own
// entries in order, then those the mappings it merges ("<<: *base", or
// "<<: [*a, *b]") give under keys it has not given yet, in the order in
// which they win: a later merge key over an earlier one, within a list an
// earlier mapping over a later one, and the merged mappings' own merges
// resolved alike; in a merged mapping that gives a key twice, the later
// entry. A key the mapping itself gives twice stays twice, for the reader
// to refuse. Merging anything but a mapping, or merges nested deeper than
// kMaxDepth, is an error at its place.
Result<std::vector<Node::Member>> MergedEntries(const Node& map);

// The entries MergedEntries gives, not copied where the mapping has no
// merge key: its own members then, else the entries made into merged.
Result<const std::vector<Node::Member>*> EntriesOf(const Node& map, std::vector<Node::Member>& merged);

// The boolean a node of a document stands for as a boolean field reads it:
// a plain scalar, or one tagged !!bool, that BoolFieldValue reads; none for
// any other node (a quoted "true" too).
std::optional<bool> BoolOf(const Node& node);

// The integer a node of a document stands for: a plain scalar, or one
// tagged !!int, that the core schema reads as an integer ("017" is 17,
// "0o17" 15, "0x1F" 31) within 64 bits; none for any other node.
std::optional<int64_t> IntegerOf(const Node& node);

}  // namespace tarvix::yamldoc
