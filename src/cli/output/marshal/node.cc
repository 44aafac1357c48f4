/*
 * Stores JSON values as a tree and converts between that tree and a stream of sink events.
 * NodeBuilder receives events and places values in the innermost open container; Replay walks a
 * finished tree and sends the matching events to another sink. Number text passes through both
 * directions unparsed.
 */
#include "cli/output/marshal/node.h"

#include <utility>

namespace tarvix::marshal {

Node Node::Bool(bool value) {
  Node n;
  n.kind_ = Kind::kBool;
  n.bool_ = value;
  return n;
}

// The literal is neither parsed nor checked, so 1e+06 and 1000000 are different nodes to
// operator==.
Node Node::Number(std::string literal) {
  Node n;
  n.kind_ = Kind::kNumber;
  n.text_ = std::move(literal);
  return n;
}

Node Node::String(std::string value) {
  Node n;
  n.kind_ = Kind::kString;
  n.text_ = std::move(value);
  return n;
}

Node Node::Object() {
  Node n;
  n.kind_ = Kind::kObject;
  return n;
}

Node Node::Array() {
  Node n;
  n.kind_ = Kind::kArray;
  return n;
}

// Keys and values grow together to keep their indexes paired. The returned reference lasts only
// until a later Add makes the vector reallocate.
Node& Node::Add(std::string key, Node value) {
  keys_.push_back(std::move(key));
  values_.push_back(std::move(value));
  return values_.back();
}

Node& Node::Append(Node value) {
  values_.push_back(std::move(value));
  return values_.back();
}

void Node::Reserve(size_t n) {
  if (kind_ == Kind::kObject) keys_.reserve(n);
  values_.reserve(n);
}

// Member order counts: two objects with the same members in a different order are unequal.
bool operator==(const Node& a, const Node& b) {
  return a.kind_ == b.kind_ && a.bool_ == b.bool_ && a.text_ == b.text_ && a.keys_ == b.keys_ &&
         a.values_ == b.values_;
}

// The pointers in open_ stay valid because only the innermost container grows; its ancestors'
// vectors are untouched until it is closed.
Node& NodeBuilder::Place(Node value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return root_;
  }
  Node& parent = *open_.back();
  // The key is moved out, so an object member needs its own Key call first.
  if (parent.IsObject()) return parent.Add(std::move(key_), std::move(value));
  return parent.Append(std::move(value));
}

void NodeBuilder::BeginObject() { open_.push_back(&Place(Node::Object())); }
void NodeBuilder::Key(std::string_view key) { key_ = key; }
void NodeBuilder::EndObject() { open_.pop_back(); }
void NodeBuilder::BeginArray() { open_.push_back(&Place(Node::Array())); }
void NodeBuilder::EndArray() { open_.pop_back(); }
void NodeBuilder::Null() { Place(Node::Null()); }
void NodeBuilder::Bool(bool value) { Place(Node::Bool(value)); }
void NodeBuilder::Number(std::string_view literal) { Place(Node::Number(std::string(literal))); }
void NodeBuilder::String(std::string_view value) { Place(Node::String(std::string(value))); }

Node NodeBuilder::Take() {
  // The pointers lead into root_, so they are dropped before it is moved away.
  open_.clear();
  return std::move(root_);
}

void Replay(const Node& node, JSONSink& sink) {
  switch (node.kind()) {
    case Node::Kind::kNull:
      sink.Null();
      return;
    case Node::Kind::kBool:
      sink.Bool(node.boolean());
      return;
    case Node::Kind::kNumber:
      sink.Number(node.text());
      return;
    case Node::Kind::kString:
      sink.String(node.text());
      return;
    case Node::Kind::kObject:
      sink.BeginObject();
      for (size_t i = 0; i < node.size(); ++i) {
        sink.Key(node.keys()[i]);
        Replay(node.values()[i], sink);
      }
      sink.EndObject();
      return;
    case Node::Kind::kArray:
      sink.BeginArray();
      for (const Node& v : node.values()) Replay(v, sink);
      sink.EndArray();
      return;
  }
}

}  // namespace tarvix::marshal
