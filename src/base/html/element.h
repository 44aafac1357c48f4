// A tree of HTML elements built in code and written as markup. Nothing is
// escaped: a text that needs escaping is prepared before it becomes a node.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvix::html {

struct Attribute {
  std::string name;
  std::string value;
};

class Node {
 public:
  // An absent node (a part whose condition failed): it writes nothing.
  Node() = default;

  // <tag a="v">children</tag>, the attributes in ascending name order.
  static Node Element(std::string tag, std::vector<Attribute> attributes, std::vector<Node> children);
  static Node Element(std::string tag, std::vector<Node> children) {
    return Element(std::move(tag), {}, std::move(children));
  }
  // Written as it is.
  static Node Text(std::string text);
  // Its members one after the other, with no markup of its own.
  static Node Group(std::vector<Node> members);

  bool Absent() const { return kind_ == Kind::kAbsent; }

  // Appends the markup to out.
  void Write(std::string& out) const;
  std::string Markup() const;

 private:
  enum class Kind { kAbsent, kElement, kText, kGroup };
  Kind kind_ = Kind::kAbsent;
  std::string text_;  // the tag name of an element, the text of a text node
  std::vector<Attribute> attributes_;
  std::vector<Node> children_;
};

}  // namespace tarvix::html
