#include "cli/input/decode/doc_node.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/text/key_path.h"
#include "base/yaml/document.h"
#include "base/yaml/parser.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/reader_text.h"
#include "cli/input/decode/shape.h"

namespace tarvix::inputdecode {
namespace {

using yamldoc::Event;

void SetPlace(DocNode& out, const yamldoc::Place& place) {
  out.line = place.line;
  out.column = place.column;
}

// A scalar event's node: its value as the readers take it ("!!int 0o17" is
// the plain 15), a string unless it is typed by its text.
void SetScalar(DocNode& n, const Event& event) {
  n.kind = DocNode::Kind::kScalar;
  n.text = event.value;
  n.quoted = !event.plain;
  n.binary = yamldoc::TagOf(event.tag) == yamldoc::YAMLTag::kBinary;
}

// A plain "<<" without a tag: "<<: *base" stands for the keys of base that
// the mapping does not give itself.
bool IsMergeKeyEvent(const Event& event) {
  return event.kind == Event::Kind::kScalar && event.tag.empty() && event.style == yamldoc::ScalarStyle::kPlain &&
         event.text == "<<";
}

// Builds a DocNode of the first document of a stream from its events,
// aliases kept, up to a number of nodes.
class KeptDocumentBuilder {
 public:
  explicit KeptDocumentBuilder(yamldoc::Budget budget) : budget_(budget) {}

  // Reads the first document; false for a stream without one.
  Result<bool> Run(yamldoc::EventReader& reader) {
    Event event;
    for (;;) {
      TARVIX_RETURN_IF_ERROR(reader.Next(event));
      switch (event.kind) {
        case Event::Kind::kStreamEnd:
          return false;
        case Event::Kind::kDocumentStart:
          break;
        case Event::Kind::kDocumentEnd:
          return true;
        case Event::Kind::kNull: {
          auto n = Next(event);
          if (!n.ok()) return n.error();
          (*n)->kind = DocNode::Kind::kNull;
          break;
        }
        case Event::Kind::kAlias: {
          auto n = Next(event);
          if (!n.ok()) return n.error();
          (*n)->kind = DocNode::Kind::kAlias;
          break;
        }
        case Event::Kind::kScalar: {
          auto n = Next(event, event.value.size());
          if (!n.ok()) return n.error();
          SetScalar(**n, event);
          break;
        }
        case Event::Kind::kSequenceStart:
        case Event::Kind::kMappingStart: {
          auto n = Next(event);
          if (!n.ok()) return n.error();
          (*n)->kind = event.kind == Event::Kind::kMappingStart ? DocNode::Kind::kMapping : DocNode::Kind::kSequence;
          stack_.push_back(*n);
          break;
        }
        case Event::Kind::kSequenceEnd:
        case Event::Kind::kMappingEnd:
          stack_.pop_back();
          break;
      }
    }
  }

  DocNode root;

 private:
  Result<DocNode*> Next(const Event& event, size_t bytes = 0) {
    TARVIX_RETURN_IF_ERROR(budget_.Add(event.place.line, event.place.column, 1, bytes, false));
    DocNode* n = &root;
    if (!stack_.empty()) {
      DocNode& parent = *stack_.back();
      // A mapping's events alternate key and value.
      if (parent.kind == DocNode::Kind::kMapping && parent.keys.size() == parent.items.size()) {
        n = &parent.keys.emplace_back();
      } else {
        n = &parent.items.emplace_back();
      }
    }
    SetPlace(*n, event.place);
    return n;
  }

  // Open containers; a container's children only grow while it is the
  // innermost one, so the pointers stay valid.
  std::vector<DocNode*> stack_;
  yamldoc::Budget budget_;
};

std::string PlaceOf(const DocNode& n) { return fmt::format("line {}, column {}", n.line, n.column); }

// Reads a YAML stream by its events in one pass: its first document into a
// DocNode, every alias expanded to a copy of what it stands for, and of the
// documents after it only whether they hold content. The copies are kept
// within bounds: nesting deeper than yamldoc::kMaxDepth, more nodes than the
// allowance and more bytes of scalars than a request document may hold (an
// alias counts what it stands for) end the reading where they are passed:
// reading on costs what the text holds, each token of it as much as the
// flows it stands in. Given the type the document is read as, a container
// the converter refuses for its kind is kept without its members and ends
// the reading.
class StreamReader {
 public:
  StreamReader(yamldoc::Budget budget, const google::protobuf::Descriptor* type) : budget_(budget) {
    if (type != nullptr && type->well_known_type() == google::protobuf::Descriptor::WELLKNOWNTYPE_UNSPECIFIED) {
      rootType_ = type;
    }
  }

  DocNode root;

  // Errors: the text's faults (a second document with content among them)
  // and the building's, the first of them.
  Error Run(yamldoc::EventReader& reader) {
    Event event;
    for (;;) {
      TARVIX_RETURN_IF_ERROR(reader.Next(event));
      if (fault_) return fault_;
      switch (event.kind) {
        case Event::Kind::kStreamEnd:
          return fault_;
        case Event::Kind::kDocumentStart:
          break;
        case Event::Kind::kDocumentEnd:
          TARVIX_RETURN_IF_ERROR(yamldoc::CheckNoSecondDocument(reader));
          return fault_;
        case Event::Kind::kNull:
          if (DocNode* n = Next(event)) n->kind = DocNode::Kind::kNull;
          break;
        case Event::Kind::kAlias:
          OnAlias(event);
          break;
        case Event::Kind::kScalar:
          OnScalar(event);
          break;
        case Event::Kind::kSequenceStart:
        case Event::Kind::kMappingStart:
          if (Open(event)) return fault_;
          break;
        case Event::Kind::kSequenceEnd:
        case Event::Kind::kMappingEnd:
          Close();
          break;
      }
    }
  }

  // Whether the reading stopped at a container the converter refuses, what
  // came before it built and nothing after.
  bool StoppedAtRefusal() const { return stoppedAtRefusal_; }

 private:
  // One step from a container to one of its children.
  struct Step {
    bool key;
    size_t index;
  };

  bool Building() const { return !fault_; }

  void OnScalar(const Event& event) {
    Step step{};
    DocNode* n = Next(event, step);
    if (n == nullptr) return;
    SetScalar(*n, event);
    if (step.key && stack_.back().members.kind == Members::kMessage) {
      stack_.back().field = FieldOfKey(stack_.back().members.type, n->text, true);
    }
    if (step.key) stack_.back().mergeKey = IsMergeKeyEvent(event);
  }

  void OnAlias(const Event& event);

  // The first fault of the building ends it, and what was built goes.
  void Stop(Error fault) {
    fault_ = std::move(fault);
    root = DocNode();
    stack_.clear();
    anchors_.clear();
  }

  // Whether what from stands for fits in what is left of the bounds, every
  // node and byte of it counted; the walk stops once it does not.
  bool Fits(const DocNode& from, size_t& nodes, size_t& bytes) const {
    if (nodes == 0 || from.text.size() > bytes) return false;
    --nodes;
    bytes -= from.text.size();
    for (const DocNode& key : from.keys) {
      if (!Fits(key, nodes, bytes)) return false;
    }
    for (const DocNode& item : from.items) {
      if (!Fits(item, nodes, bytes)) return false;
    }
    return true;
  }

  // Counts a node against the bounds, one of an alias's copy when alias;
  // false, and the building stopped, past one of them.
  bool Count(const DocNode& n, size_t depth, bool alias) {
    if (depth > static_cast<size_t>(yamldoc::kMaxDepth)) {
      Stop(errors::New(PlaceOf(n) + ": " + yamldoc::kNestsTooDeeply));
      return false;
    }
    if (Error fault = budget_.Add(n.line, n.column, 1, n.text.size(), alias)) {
      Stop(std::move(fault));
      return false;
    }
    return true;
  }

  // The place for the node an event adds, as the last child of the
  // innermost open container, and the step to it.
  DocNode* Place(Step& step) {
    if (stack_.empty()) return &root;
    DocNode& parent = *stack_.back().node;
    // A mapping's events alternate key and value.
    step.key = parent.kind == DocNode::Kind::kMapping && parent.keys.size() == parent.items.size();
    step.index = step.key ? parent.keys.size() : parent.items.size();
    // A new key names no field until it is read as one.
    if (step.key) {
      stack_.back().field = nullptr;
      stack_.back().mergeKey = false;
    }
    return step.key ? &parent.keys.emplace_back() : &parent.items.emplace_back();
  }

  // The node an event adds; null when the building is over.
  DocNode* Next(const Event& event, Step& step) {
    if (!Building()) return nullptr;
    rootSeen_ = true;
    DocNode* n = Place(step);
    SetPlace(*n, event.place);
    n->text = event.kind == Event::Kind::kScalar ? std::string(event.value) : std::string();
    if (!Count(*n, stack_.size(), false)) return nullptr;
    if (event.anchor != yamldoc::kNoAnchor) {
      if (anchors_.size() <= event.anchor) anchors_.resize(event.anchor + 1);
      // The way from the root: the steps of the open containers but the
      // root, then this one.
      std::vector<Step>& path = anchors_[event.anchor];
      path.clear();
      for (size_t i = 1; i < stack_.size(); ++i) path.push_back(stack_[i].step);
      if (!stack_.empty()) path.push_back(step);
    }
    return n;
  }
  DocNode* Next(const Event& event) {
    Step step{};
    return Next(event, step);
  }

  // Whether the container the next event opens is merged into the mapping
  // around it: the value of a merge key, or a mapping in the list of one.
  bool Merged() const {
    if (stack_.empty()) return false;
    const Container& parent = stack_.back();
    const DocNode& node = *parent.node;
    if (parent.mergeList) return true;
    return node.kind == DocNode::Kind::kMapping && node.keys.size() > node.items.size() && parent.mergeKey;
  }

  // How the converter will read the node the next event adds.
  Slot NextSlot() const {
    if (stack_.empty()) return {};
    const Container& parent = stack_.back();
    const DocNode& node = *parent.node;
    if (node.kind == DocNode::Kind::kMapping && node.keys.size() == node.items.size()) return {};
    return MemberSlot(parent.members, parent.field);
  }

  // Opens the container of the event; true when the reading ends there.
  bool Open(const Event& event) {
    const bool sequence = event.kind == Event::Kind::kSequenceStart;
    // A list where a mapping must stand is refused before it is read.
    if (rootType_ != nullptr && !rootSeen_ && sequence) {
      fault_ = errors::New(fmt::format("expected a mapping, found a sequence at line {}, column {}",
                                       event.content.line, event.content.column));
      return true;
    }
    const Slot slot = NextSlot();
    const bool merged = Merged();
    const Members around = stack_.empty() ? Members() : stack_.back().members;
    Step step{};
    DocNode* n = Next(event, step);
    // Once the building is over, the reading goes on for the text's faults.
    if (n == nullptr) return false;
    n->kind = sequence ? DocNode::Kind::kSequence : DocNode::Kind::kMapping;
    Members members;
    if (merged) {
      // What a merge key brings are members of the mapping that holds it,
      // read as its own are.
      members = around;
    } else if (RefusedWhole(slot, sequence, members)) {
      // A container the converter refuses for its kind is kept empty, and the
      // reading ends at its bracket: what follows cannot make the document
      // readable, and reading a long list only to refuse it took seconds.
      stoppedAtRefusal_ = true;
      return true;
    }
    if (stack_.empty()) members = DocumentMembers(rootType_);
    const bool mergeList = merged && sequence && !stack_.back().mergeList;
    stack_.push_back(Container{n, step, event.anchor, members, nullptr, false, mergeList});
    return false;
  }

  void Close() {
    if (!Building() || stack_.empty()) return;
    stack_.pop_back();
  }

  const DocNode& Resolve(const std::vector<Step>& path) const {
    const DocNode* n = &root;
    for (const Step& step : path) n = step.key ? &n->keys[step.index] : &n->items[step.index];
    return *n;
  }

  // Copies from into to, a node at depth, counting every node copied.
  bool Copy(const DocNode& from, DocNode& to, size_t depth) {
    to.kind = from.kind;
    to.quoted = from.quoted;
    to.binary = from.binary;
    to.text = from.text;
    to.line = from.line;
    to.column = from.column;
    if (!Count(to, depth, true)) return false;
    to.items.reserve(from.items.size());
    to.keys.reserve(from.keys.size());
    for (size_t i = 0; i < from.items.size(); ++i) {
      if (i < from.keys.size() && !Copy(from.keys[i], to.keys.emplace_back(), depth + 1)) return false;
      if (!Copy(from.items[i], to.items.emplace_back(), depth + 1)) return false;
    }
    return true;
  }

  struct Container {
    DocNode* node;
    // Its place in the container around it.
    Step step;
    yamldoc::AnchorId anchor;
    Members members;
    // The field its last key names, for a mapping read as a message.
    const google::protobuf::FieldDescriptor* field;
    // Its last key is a merge key, a plain "<<".
    bool mergeKey;
    // The list of mappings a merge key brings.
    bool mergeList;
  };

  // The nodes and bytes of scalars that may still be added, copies
  // included.
  yamldoc::Budget budget_;
  bool stoppedAtRefusal_ = false;
  // The message the document is read as, for one that reads from a mapping.
  const google::protobuf::Descriptor* rootType_ = nullptr;
  bool rootSeen_ = false;
  Error fault_;
  // The open containers, the root first; a container's children only grow
  // while it is the innermost one, so the pointers stay valid.
  std::vector<Container> stack_;
  // The way from the root to each anchored node.
  std::vector<std::vector<Step>> anchors_;
};

void StreamReader::OnAlias(const Event& event) {
  if (!Building() || event.anchor >= anchors_.size()) return;
  // An alias counts the bytes of what it stands for, and one that would
  // pass the bounds is refused where it stands, before any of it is copied.
  size_t nodes = budget_.NodesLeft();
  size_t bytes = budget_.BytesLeft();
  if (!Fits(Resolve(anchors_[event.anchor]), nodes, bytes)) {
    Stop(yamldoc::FaultAt(event.place, "the document expands too much through aliases"));
    return;
  }
  // The copy's place is made first: making it may move its siblings, the
  // node copied among them.
  Step step{};
  DocNode* to = Place(step);
  Copy(Resolve(anchors_[event.anchor]), *to, stack_.size());
}

}  // namespace

namespace {

Error checkKeys(const DocNode& node, std::string& path) {
  const size_t size = path.size();
  if (node.kind == DocNode::Kind::kSequence) {
    for (size_t i = 0; i < node.items.size(); ++i) {
      text::AppendIndexStep(path, i);
      TARVIX_RETURN_IF_ERROR(checkKeys(node.items[i], path));
      path.resize(size);
    }
    return nullptr;
  }
  if (node.kind != DocNode::Kind::kMapping) return nullptr;
  std::unordered_map<std::string_view, const DocNode*> keys;
  for (size_t i = 0; i < node.keys.size(); ++i) {
    const DocNode& key = node.keys[i];
    if (key.kind == DocNode::Kind::kScalar) {
      text::AppendKeyStep(path, key.text);
      if (auto [at, fresh] = keys.emplace(key.text, &key); !fresh) {
        return text::GivenTwice(path, {at->second->line, at->second->column}, {key.line, key.column});
      }
    }
    TARVIX_RETURN_IF_ERROR(checkKeys(node.items[i], path));
    path.resize(size);
  }
  return nullptr;
}

}  // namespace

Error CheckUniqueKeys(const DocNode& root) {
  std::string path;
  return checkKeys(root, path);
}

Result<FirstYAMLDocument> ParseFirstYAMLDocument(std::string_view text) {
  FirstYAMLDocument out;
  try {
    auto decoded = yamldoc::DecodedText(text);
    if (!decoded.ok()) return decoded.error();
    yamldoc::EventReader reader(*decoded ? std::string_view(**decoded) : text);
    KeptDocumentBuilder first(yamldoc::Budget(yamldoc::kKeptDocumentLimits, text.size()));
    auto read = first.Run(reader);
    if (!read.ok()) return read.error();
    if (!*read) return out;
    out.document = std::move(first.root);
    // Anything but the end of the stream follows: a document, or text that
    // is no YAML.
    Event next;
    out.further = reader.Next(next) || next.kind != Event::Kind::kStreamEnd;
    return out;
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the document");
  }
}

namespace {

// A plain "<<" key: "<<: *base" stands for the keys of base that the
// mapping does not give itself. A quoted "<<" is a key like any other.
bool isMergeKey(const DocNode& key) { return key.kind == DocNode::Kind::kScalar && !key.quoted && key.text == "<<"; }

Error mergeFault(const DocNode& at, std::string_view what) {
  return errors::New(fmt::format("line {}, column {}: {}", at.line, at.column, what));
}

struct Merge {
  std::unordered_set<std::string> given;  // the keys of out
  std::vector<DocNode> keys;
  std::vector<DocNode> items;
};

// Adds the entries of map under keys not given yet, its own first, then
// those of what it merges (earlier ones first), their merges alike. A key
// the mapping itself gives twice stays twice, for the converter to refuse.
Error merge(const DocNode& map, int depth, Merge& m) {
  if (depth > yamldoc::kMaxDepth) return mergeFault(map, "merge keys nest too deeply");
  std::vector<const DocNode*> merged;
  for (size_t i = 0; i < map.keys.size() && i < map.items.size(); ++i) {
    const DocNode& key = map.keys[i];
    const DocNode& value = map.items[i];
    if (isMergeKey(key)) {
      if (value.kind == DocNode::Kind::kMapping) {
        merged.push_back(&value);
        continue;
      }
      if (value.kind != DocNode::Kind::kSequence) return mergeFault(value, "a merge key merges a mapping or a list of mappings");
      for (const DocNode& item : value.items) {
        if (item.kind != DocNode::Kind::kMapping) return mergeFault(item, "a merge key merges a mapping or a list of mappings");
        merged.push_back(&item);
      }
      continue;
    }
    if (key.kind == DocNode::Kind::kScalar && !m.given.insert(key.text).second && depth > 0) continue;
    m.keys.push_back(key);
    m.items.push_back(value);
  }
  for (const DocNode* next : merged) TARVIX_RETURN_IF_ERROR(merge(*next, depth + 1, m));
  return nullptr;
}

bool hasMergeKey(const DocNode& map) {
  for (const DocNode& key : map.keys) {
    if (isMergeKey(key)) return true;
  }
  return false;
}

// Resolves the merge keys of every mapping of node, at any depth: the keys
// they bring are the mapping's own, as the readers that take them see it.
Error resolveMerges(DocNode& node) {
  if (node.kind == DocNode::Kind::kMapping && hasMergeKey(node)) {
    Merge m;
    TARVIX_RETURN_IF_ERROR(merge(node, 0, m));
    node.keys = std::move(m.keys);
    node.items = std::move(m.items);
  }
  for (DocNode& item : node.items) TARVIX_RETURN_IF_ERROR(resolveMerges(item));
  return nullptr;
}

}  // namespace

Result<DocNode> ParseYAMLDocument(std::string_view text, const google::protobuf::Descriptor* type) {
  StreamReader reader(yamldoc::Budget(yamldoc::kRequestDocumentLimits, text.size()), type);
  try {
    // A document may be tens of megabytes: it is read where it stands
    // unless it is to be decoded.
    auto decoded = yamldoc::DecodedText(text);
    if (!decoded.ok()) return decoded.error();
    yamldoc::EventReader events(*decoded ? std::string_view(**decoded) : text);
    TARVIX_RETURN_IF_ERROR(reader.Run(events));
    TARVIX_RETURN_IF_ERROR(resolveMerges(reader.root));
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the document");
  }
  return std::move(reader.root);
}

}  // namespace tarvix::inputdecode
