// An ordered JSON value. Objects keep their members in insertion order, and
// numbers keep the literal text they were given, so the writers print exactly
// what was decided when the value was built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/marshal/json_sink.h"

namespace tarvix::marshal {

class Node {
 public:
  enum class Kind : uint8_t { kNull, kBool, kNumber, kString, kObject, kArray };

  Node() = default;  // null

  static Node Null() { return Node(); }
  static Node Bool(bool value);
  // literal: as for JSONSink::Number.
  static Node Number(std::string literal);
  static Node String(std::string value);
  static Node Object();
  static Node Array();

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  bool IsObject() const { return kind_ == Kind::kObject; }
  bool IsArray() const { return kind_ == Kind::kArray; }
  bool IsString() const { return kind_ == Kind::kString; }

  bool boolean() const { return bool_; }
  // The number literal or the string value.
  const std::string& text() const { return text_; }

  // Object members: keys()[i] names values()[i]. Array elements: values().
  const std::vector<std::string>& keys() const { return keys_; }
  const std::vector<Node>& values() const { return values_; }
  size_t size() const { return values_.size(); }

  // Appends a member to an object; returns the new value for filling in.
  Node& Add(std::string key, Node value);
  // Appends an element to an array; returns it.
  Node& Append(Node value);
  void Reserve(size_t n);

  friend bool operator==(const Node& a, const Node& b);

 private:
  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  std::string text_;
  std::vector<std::string> keys_;
  std::vector<Node> values_;
};

// Builds a Node from events.
class NodeBuilder : public JSONSink {
 public:
  void BeginObject() override;
  void Key(std::string_view key) override;
  void EndObject() override;
  void BeginArray() override;
  void EndArray() override;
  void Null() override;
  void Bool(bool value) override;
  void Number(std::string_view literal) override;
  void String(std::string_view value) override;

  // The value built so far.
  Node Take();

 private:
  Node& Place(Node value);

  Node root_;
  std::vector<Node*> open_;
  std::string key_;
};

// Sends the node to the sink as events.
void Replay(const Node& node, JSONSink& sink);

}  // namespace tarvix::marshal
