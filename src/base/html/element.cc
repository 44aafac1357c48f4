/*
 * Builds the nodes of a markup tree and writes them depth first into one string. The factories
 * take their arguments by value and move them in, so a parent owns its children. Writing recurses
 * once for each level of the tree.
 */
#include "base/html/element.h"

#include <algorithm>

namespace tarvix::html {

Node Node::Element(std::string tag, std::vector<Attribute> attributes, std::vector<Node> children) {
  Node n;
  n.kind_ = Kind::kElement;
  n.text_ = std::move(tag);
  // The sort is stable, so attributes that share a name keep their given order; all of them are
  // written.
  std::stable_sort(attributes.begin(), attributes.end(),
                   [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
  n.attributes_ = std::move(attributes);
  n.children_ = std::move(children);
  return n;
}

Node Node::Text(std::string text) {
  Node n;
  n.kind_ = Kind::kText;
  n.text_ = std::move(text);
  return n;
}

Node Node::Group(std::vector<Node> members) {
  Node n;
  n.kind_ = Kind::kGroup;
  n.children_ = std::move(members);
  return n;
}

void Node::Write(std::string& out) const {
  switch (kind_) {
    case Kind::kAbsent:
      return;
    case Kind::kText:
      out += text_;
      return;
    case Kind::kGroup:
      for (const Node& child : children_) child.Write(out);
      return;
    case Kind::kElement:
      out += '<';
      out += text_;
      for (const Attribute& a : attributes_) {
        out += ' ';
        out += a.name;
        out += "=\"";
        out += a.value;
        out += '"';
      }
      out += '>';
      // The end tag follows even without children, so an empty td becomes "<td></td>".
      for (const Node& child : children_) child.Write(out);
      out += "</";
      out += text_;
      out += '>';
      return;
  }
}

std::string Node::Markup() const {
  std::string out;
  Write(out);
  return out;
}

}  // namespace tarvix::html
