/*
 * Builds nodes and answers lookups on them. Each factory fills a fresh NodeData while it is still
 * mutable, then hands it over as a shared pointer to const, so copies of a Node share the data and
 * cannot alter it. Tags and entries sit behind pointers left null when empty, where accessors fall
 * back on shared empty values. WithContent copies into new NodeData, leaving other uses of the old
 * node untouched.
 */
#include "base/yaml/node.h"

namespace tarvix::yamldoc {
namespace {

std::shared_ptr<const NodeData> made(Node::Kind kind, std::string text, ScalarStyle style, bool programString) {
  auto data = std::make_shared<NodeData>();
  data->kind = kind;
  data->text = std::move(text);
  data->style = style;
  data->programString = programString;
  // Plain("false") is thus left to be typed by its text, while String("false") stays a text.
  data->typedByText = !programString;
  return data;
}

// A collection of the program's own, with its tag.
std::shared_ptr<NodeData> madeCollection(Node::Kind kind, std::string tag) {
  auto data = std::make_shared<NodeData>();
  data->kind = kind;
  if (!tag.empty()) data->properties = std::make_unique<NodeData::Properties>(NodeData::Properties{std::move(tag), {}, std::nullopt});
  return data;
}

}  // namespace

Node::Node() : data_(made(Kind::kNull, "null", ScalarStyle::kPlain, false)) {}

Node::Node(std::shared_ptr<const NodeData> data, Place place, bool alias)
    : data_(std::move(data)), place_(place), alias_(alias) {}

Node Node::String(std::string text) {
  return Node(made(Kind::kScalar, std::move(text), ScalarStyle::kPlain, true), {}, false);
}

Node Node::Plain(std::string text) {
  return Node(made(Kind::kScalar, std::move(text), ScalarStyle::kPlain, false), {}, false);
}

Node Node::Sequence(std::vector<Node> items, std::string tag) {
  auto data = madeCollection(Kind::kSequence, std::move(tag));
  if (!items.empty()) data->Entries().items = std::move(items);
  return Node(std::move(data), {}, false);
}

Node Node::Mapping(std::vector<Member> members, std::string tag) {
  auto data = madeCollection(Kind::kMapping, std::move(tag));
  if (!members.empty()) data->Entries().members = std::move(members);
  return Node(std::move(data), {}, false);
}

const std::string& Node::Value() const {
  // The factories above leave value unset, so their nodes give their text.
  return data_->properties && data_->properties->value ? *data_->properties->value : data_->text;
}
bool Node::TypedByText() const { return data_->typedByText; }

size_t Node::Size() const {
  if (IsSequence()) return Items().size();
  if (IsMapping()) return Members().size();
  return 0;
}

Node Node::WithContent(std::vector<Node> items, std::vector<Member> members) const {
  auto data = std::make_shared<NodeData>();
  data->kind = data_->kind;
  data->style = data_->style;
  data->programString = data_->programString;
  data->typedByText = data_->typedByText;
  data->place = data_->place;
  data->text = data_->text;
  if (data_->properties) data->properties = std::make_unique<NodeData::Properties>(*data_->properties);
  // With both lists empty, content stays null and Size() is 0, even where this node had entries.
  if (!items.empty() || !members.empty()) {
    data->Entries().items = std::move(items);
    data->Entries().members = std::move(members);
  }
  return Node(std::move(data), place_, alias_);
}

const Node* Node::Find(std::string_view key) const { return FindMember(Members(), key); }

const Node* FindMember(const std::vector<Node::Member>& members, std::string_view key) {
  for (const Node::Member& member : members) {
    // A null key is of kind kNull, so looking up "null" passes over it. The pointer returned lies
    // inside members and is good only while that vector lives unchanged.
    if (member.first.IsScalar() && member.first.Text() == key) return &member.second;
  }
  return nullptr;
}

NodeData::Content& NodeData::Entries() {
  if (!content) content = std::make_unique<Content>();
  return *content;
}

}  // namespace tarvix::yamldoc
