// A YAML document as its readers see it and its writers write it back: each
// node as the file wrote it (its text, its tag, its anchor, how it was
// quoted, the order of a mapping's keys), a node the file uses again through
// an alias the same node at each use, and each use at its own place. Nodes are never changed: a program
// makes a new one in the place of one it changes, and every other use of
// the old one keeps it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/yaml/parser.h"
#include "base/yaml/place.h"

namespace tarvix::yamldoc {

struct NodeData;

class Node {
 public:
  enum class Kind { kNull, kScalar, kSequence, kMapping };
  using Member = std::pair<Node, Node>;

  // A null of the program's own, written "null".
  Node();
  // A text of the program's own: written plain where every reader reads it
  // back as this text, quoted otherwise.
  static Node String(std::string text);
  // A scalar of the program's own written plain: a word or number such as
  // "false".
  static Node Plain(std::string text);
  // Collections of the program's own, in block style, with the tag given
  // (empty for none).
  static Node Sequence(std::vector<Node> items = {}, std::string tag = {});
  static Node Mapping(std::vector<Member> members = {}, std::string tag = {});
  // A use of the node that data holds, at place; an alias's when alias.
  Node(std::shared_ptr<const NodeData> data, Place place, bool alias);

  Kind GetKind() const;
  bool IsNull() const { return GetKind() == Kind::kNull; }
  bool IsScalar() const { return GetKind() == Kind::kScalar; }
  bool IsSequence() const { return GetKind() == Kind::kSequence; }
  bool IsMapping() const { return GetKind() == Kind::kMapping; }

  // A scalar's text, or a null's ("", "~", or what a !!null tag stands on),
  // as the file wrote it; empty for a collection.
  const std::string& Text() const;
  // What a scalar stands for to a reader that types values by their text
  // (Event::value): its text, or what the schema's tag on it makes of it
  // ("!!int 0o17" stands for 15, "!!bool yes" for true, a !!binary scalar
  // for its base64 without the blanks it is written with).
  const std::string& Value() const;
  // Whether that reader types the value by its text (Event::plain): an
  // untagged plain scalar, one the schema's tag reads so, or a scalar of
  // the program's own written plain; a text otherwise.
  bool TypedByText() const;
  // The tag the file gave the node ("tag:yaml.org,2002:int", "!custom",
  // "!"); empty for none.
  const std::string& Tag() const;
  // The name of the anchor the file gave the node; empty for none.
  const std::string& Anchor() const;
  ScalarStyle Style() const;
  // Whether the program made the scalar as a text to be quoted as it needs.
  bool IsProgramString() const;
  // Where this use of the node stands: an alias's place for a use through
  // an alias, else the node's own; line 0 for a node the program made.
  Place Mark() const { return place_; }
  bool IsAlias() const { return alias_; }

  const std::vector<Node>& Items() const;
  const std::vector<Member>& Members() const;
  // A sequence's items or a mapping's members; 0 for any other node.
  size_t Size() const;
  // The value of the first member whose key is a scalar with this text;
  // none when there is none or the node is no mapping.
  const Node* Find(std::string_view key) const;

  // This node used where use stands: at its place, through an alias where
  // use is one.
  Node UsedAs(const Node& use) const { return Node(data_, use.place_, use.alias_); }
  // A node of its own that holds items and members in place of this one's
  // content, and is this one in all else: its text, tag, anchor and place.
  Node WithContent(std::vector<Node> items, std::vector<Member> members) const;

  // Whether both are uses of one node.
  bool Is(const Node& other) const { return data_ == other.data_; }
  // Whether this is the one handle of its node: a walk then reaches the
  // node only as often as it reaches the node that holds it, and a walk
  // that looks for nodes reached twice need not keep it. A handle more
  // (an alias, a copy the program keeps) makes it false.
  bool SoleHandle() const { return data_.use_count() == 1; }
  const void* Identity() const { return data_.get(); }

 private:
  std::shared_ptr<const NodeData> data_;
  Place place_;
  bool alias_ = false;
};

// The value of the first of members whose key is a scalar with this text
// (Node::Find over a mapping's entries as MergedEntries gives them too);
// none when there is none.
const Node* FindMember(const std::vector<Node::Member>& members, std::string_view key);

// What a node holds; the reader that builds a document fills it.
struct NodeData {
  Node::Kind kind = Node::Kind::kNull;
  ScalarStyle style = ScalarStyle::kPlain;
  bool programString = false;
  bool typedByText = false;
  Place place;
  std::string text;
  // The tag and the anchor, which few nodes have, and the value of a scalar
  // whose tag makes it other than its text.
  struct Properties {
    std::string tag;
    std::string anchor;
    std::optional<std::string> value;
  };
  std::unique_ptr<Properties> properties;
  // A collection's entries, held apart from the node from its first entry
  // on: a document's scalars, most of its nodes, hold none.
  struct Content {
    std::vector<Node> items;
    std::vector<Node::Member> members;
  };
  std::unique_ptr<Content> content;

  // The content, made when there is none yet.
  Content& Entries();
};

// What a node without properties or content reads as. Read on every step of
// every walk of a document: kept inline, with no guard to check on each
// read (a compiler that cannot build them as constants builds them before
// main; no node is read before it).
namespace nodedetail {
inline const std::string kNoText{};
inline const NodeData::Content kNoContent{};
}  // namespace nodedetail

inline Node::Kind Node::GetKind() const { return data_->kind; }
inline const std::string& Node::Text() const { return data_->text; }
inline const std::string& Node::Tag() const {
  return data_->properties ? data_->properties->tag : nodedetail::kNoText;
}
inline const std::string& Node::Anchor() const {
  return data_->properties ? data_->properties->anchor : nodedetail::kNoText;
}
inline ScalarStyle Node::Style() const { return data_->style; }
inline bool Node::IsProgramString() const { return data_->programString; }
inline const std::vector<Node>& Node::Items() const {
  return (data_->content ? *data_->content : nodedetail::kNoContent).items;
}
inline const std::vector<Node::Member>& Node::Members() const {
  return (data_->content ? *data_->content : nodedetail::kNoContent).members;
}

}  // namespace tarvix::yamldoc
