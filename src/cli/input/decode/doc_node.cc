#include "cli/input/decode/doc_node.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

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
#include "base/yaml/events.h"
#include "base/yaml/lexical.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/reader_text.h"
#include "cli/input/decode/shape.h"

namespace tarvix::inputdecode {
namespace {

void SetMark(DocNode& out, const YAML::Mark& mark) {
  if (mark.is_null()) return;
  out.line = mark.line + 1;
  out.column = mark.column + 1;
}

// Ends a building that passed its bound of nodes, at the node.
struct TooManyNodes {
  Error fault;
};

// Builds a DocNode from the YAML parser's events, one document, aliases
// kept, up to a number of nodes.
class YAMLEventBuilder : public YAML::EventHandler {
 public:
  explicit YAMLEventBuilder(yamldoc::Budget budget) : budget_(budget) {}

  DocNode root;
  bool sawDocument = false;
  // Where the document's last scalar starts.
  YAML::Mark lastScalar = YAML::Mark::null_mark();

  void OnDocumentStart(const YAML::Mark&) override { sawDocument = true; }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { Next(mark).kind = DocNode::Kind::kNull; }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { Next(mark).kind = DocNode::Kind::kAlias; }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t,
                const std::string& value) override {
    DocNode& n = Next(mark, value.size());
    n.kind = DocNode::Kind::kScalar;
    n.text = value;
    n.quoted = tag != "?";
    n.binary = tag == yamldoc::kBinaryTag;
    if (mark.pos > lastScalar.pos) lastScalar = mark;
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    Open(mark, DocNode::Kind::kSequence);
  }
  void OnSequenceEnd() override { stack_.pop_back(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    Open(mark, DocNode::Kind::kMapping);
  }
  void OnMapEnd() override { stack_.pop_back(); }

 private:
  DocNode& Next(const YAML::Mark& mark, size_t bytes = 0) {
    if (Error fault = budget_.Add(mark.line + 1, mark.column + 1, 1, bytes, false)) throw TooManyNodes{fault};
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
    SetMark(*n, mark);
    return *n;
  }

  void Open(const YAML::Mark& mark, DocNode::Kind kind) {
    DocNode& n = Next(mark);
    n.kind = kind;
    stack_.push_back(&n);
  }

  // Open containers; a container's children only grow while it is the
  // innermost one, so the pointers stay valid.
  std::vector<DocNode*> stack_;
  yamldoc::Budget budget_;
};

Error FromYAMLException(const YAML::Exception& e) {
  if (e.mark.is_null()) return errors::New(e.msg);
  return errors::New(fmt::format("line {}, column {}: {}", e.mark.line + 1, e.mark.column + 1, e.msg));
}

// Ends the reading of a stream whose outcome is known.
struct StopReading {};

std::string PlaceOf(const DocNode& n) { return fmt::format("line {}, column {}", n.line, n.column); }

// Reads a YAML stream by its events in one pass: its first document into a
// DocNode, every alias expanded to a copy of what it stands for, and of the
// documents after it only whether they hold content. The copies are kept
// within the bounds of yamldoc::CheckExpansion: a node that holds itself,
// nesting deeper than yamldoc::kMaxDepth, more nodes than the allowance and
// more bytes of scalars than a request document may hold (an alias counts
// what it stands for) end the building (the rest of the stream is still read, for the faults of
// its text come first). The YAML reader takes a "," outside a flow
// collection for an empty document and stays there, so every further read is
// another empty document at the same place: a document that starts where
// the one before it started is text the reader cannot pass. Given the type
// the document is read as, a container the converter refuses for its kind
// is kept without its members and ends the reading.
class StreamReader : public YAML::EventHandler {
 public:
  StreamReader(yamldoc::Budget budget, const google::protobuf::Descriptor* type) : budget_(budget) {
    if (type != nullptr && type->well_known_type() == google::protobuf::Descriptor::WELLKNOWNTYPE_UNSPECIFIED) {
      rootType_ = type;
    }
  }

  DocNode root;
  // Where the first document's last scalar starts.
  YAML::Mark lastScalar = YAML::Mark::null_mark();

  // Errors: a second document with content, text the reader cannot pass, a
  // bound of the expansion; the reader's own exceptions pass. The text is
  // read through watch, where given.
  Error Run(std::string_view text, yamldoc::FlowWatch* watch = nullptr) {
    yamldoc::TextStream in(text);
    YAML::Parser parser(watch != nullptr ? watch->Stream() : in);
    yamldoc::ReaderEvents events(text, watch != nullptr ? watch->Events(*this) : *this);
    for (size_t index = 0;; ++index) {
      document_ = index;
      content_ = std::nullopt;
      if (!events.HandleNextDocument(parser)) break;
      if (index > 0 && start_.pos == previousStart_.pos) return At(start_, "the text here is not YAML");
      previousStart_ = start_;
      if (index > 0 && content_) return At(*content_, "a second document; the input must hold one");
    }
    return fault_;
  }

  void OnDocumentStart(const YAML::Mark& mark) override { start_ = mark; }
  void OnDocumentEnd() override {}
  // A null root is no content.
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    if (DocNode* n = Next(mark, anchor)) n->kind = DocNode::Kind::kNull;
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override;
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    Content(mark);
    if (document_ == 0 && mark.pos > lastScalar.pos) lastScalar = mark;
    Step step{};
    DocNode* n = Next(mark, anchor, step);
    if (n == nullptr) return;
    n->kind = DocNode::Kind::kScalar;
    n->text = value;
    // "?" marks a plain scalar whose type the content decides; "!" a quoted
    // one; a tag such as !!str, or one of the document's own, makes it a
    // string too. The other tags of YAML's schemas reach here as the plain
    // scalars of their meaning (ReaderEvents).
    n->quoted = tag != "?";
    n->binary = tag == yamldoc::kBinaryTag;
    if (step.key && stack_.back().members.kind == Members::kMessage) {
      stack_.back().field = FieldOfKey(stack_.back().members.type, value, true);
    }
    if (step.key) stack_.back().mergeKey = tag == "?" && value == "<<";
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Content(mark);
    // A list where a mapping must stand is refused before it is read.
    if (rootType_ != nullptr && document_ == 0 && !rootSeen_) {
      fault_ = errors::New(fmt::format("expected a mapping, found a sequence at line {}, column {}", mark.line + 1,
                                       mark.column + 1));
      throw StopReading();
    }
    Open(mark, anchor, DocNode::Kind::kSequence);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Content(mark);
    Open(mark, anchor, DocNode::Kind::kMapping);
  }
  void OnMapEnd() override { Close(); }

  Error Fault() const { return fault_; }
  // Whether the reading stopped at a container the converter refuses, what
  // came before it built and nothing after.
  bool StoppedAtRefusal() const { return stoppedAtRefusal_; }
  // Where the container the reading stopped at begins.
  const YAML::Mark& RefusedAt() const { return refusedAt_; }

 private:
  // One step from a container to one of its children.
  struct Step {
    bool key;
    size_t index;
  };

  static Error At(const YAML::Mark& mark, std::string_view what) {
    const int line = mark.is_null() ? 0 : mark.line + 1;
    const int column = mark.is_null() ? 0 : mark.column + 1;
    return errors::New(fmt::format("line {}, column {}: {}", line, column, what));
  }

  bool Building() const { return document_ == 0 && !fault_; }

  // The root's event comes first: its mark is where a document's content
  // begins.
  void Content(const YAML::Mark& mark) {
    if (document_ > 0 && !content_) content_ = mark;
  }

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
      Stop(errors::New(PlaceOf(n) + ": the document nests too deeply"));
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

  // The node an event adds; null when the building is over or this
  // document is not built.
  DocNode* Next(const YAML::Mark& mark, YAML::anchor_t anchor, Step& step) {
    if (!Building()) return nullptr;
    rootSeen_ = true;
    DocNode* n = Place(step);
    SetMark(*n, mark);
    if (!Count(*n, stack_.size(), false)) return nullptr;
    if (anchor != YAML::NullAnchor) {
      if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
      // The way from the root: the steps of the open containers but the
      // root, then this one.
      Anchor& a = anchors_[anchor];
      a.path.clear();
      for (size_t i = 1; i < stack_.size(); ++i) a.path.push_back(stack_[i].step);
      if (!stack_.empty()) a.path.push_back(step);
      a.open = false;
    }
    return n;
  }
  DocNode* Next(const YAML::Mark& mark, YAML::anchor_t anchor) {
    Step step{};
    return Next(mark, anchor, step);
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

  void Open(const YAML::Mark& mark, YAML::anchor_t anchor, DocNode::Kind kind) {
    const Slot slot = NextSlot();
    const bool merged = Merged();
    const Members around = stack_.empty() ? Members() : stack_.back().members;
    Step step{};
    DocNode* n = Next(mark, anchor, step);
    if (n == nullptr) return;
    n->kind = kind;
    Members members;
    if (merged) {
      // What a merge key brings are members of the mapping that holds it,
      // read as its own are.
      members = around;
    } else if (RefusedWhole(slot, kind == DocNode::Kind::kSequence, members)) {
      // A container the converter refuses for its kind is kept empty, and the
      // reading ends at its bracket: what follows cannot make the document
      // readable, and reading a long list only to refuse it took seconds.
      stoppedAtRefusal_ = true;
      refusedAt_ = mark;
      throw StopReading();
    }
    if (stack_.empty()) members = DocumentMembers(rootType_);
    if (anchor != YAML::NullAnchor) anchors_[anchor].open = true;
    const bool mergeList = merged && kind == DocNode::Kind::kSequence && !stack_.back().mergeList;
    stack_.push_back(Container{n, step, anchor, members, nullptr, false, mergeList});
  }

  void Close() {
    if (!Building() || stack_.empty()) return;
    if (stack_.back().anchor != YAML::NullAnchor) anchors_[stack_.back().anchor].open = false;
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

  struct Anchor {
    std::vector<Step> path;
    // Still being read: an alias of it inside it makes the node hold itself.
    bool open = false;
  };
  struct Container {
    DocNode* node;
    // Its place in the container around it.
    Step step;
    YAML::anchor_t anchor;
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
  YAML::Mark refusedAt_;
  // The message the document is read as, for one that reads from a mapping.
  const google::protobuf::Descriptor* rootType_ = nullptr;
  size_t document_ = 0;
  bool rootSeen_ = false;
  Error fault_;
  // The open containers, the root first; a container's children only grow
  // while it is the innermost one, so the pointers stay valid.
  std::vector<Container> stack_;
  std::vector<Anchor> anchors_;
  YAML::Mark start_;
  YAML::Mark previousStart_;
  std::optional<YAML::Mark> content_;
};

void StreamReader::OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) {
  Content(mark);
  // The reader itself refuses an alias of no anchor.
  if (!Building() || anchor >= anchors_.size()) return;
  if (anchors_[anchor].open) {
    Stop(errors::New(PlaceOf(Resolve(anchors_[anchor].path)) + ": the document refers to itself through an alias"));
    return;
  }
  // An alias counts the bytes of what it stands for, and one that would
  // pass the bounds is refused where it stands, before any of it is copied.
  size_t nodes = budget_.NodesLeft();
  size_t bytes = budget_.BytesLeft();
  if (!Fits(Resolve(anchors_[anchor].path), nodes, bytes)) {
    Stop(At(mark, "the document expands too much through aliases"));
    return;
  }
  // The copy's place is made first: making it may move its siblings, the
  // node copied among them.
  Step step{};
  DocNode* to = Place(step);
  Copy(Resolve(anchors_[anchor].path), *to, stack_.size());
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
    auto mended = yamldoc::MendedReaderText(text);
    if (!mended.ok()) return mended.error();
    const std::string_view readable = *mended ? std::string_view(**mended) : text;
    const yamldoc::Budget budget(yamldoc::kKeptDocumentLimits, text.size());
    yamldoc::TextStream in(readable);
    YAML::Parser parser(in);
    YAMLEventBuilder first(budget);
    if (!yamldoc::ReaderEvents(readable, first).HandleNextDocument(parser)) return out;
    TARVIX_RETURN_IF_ERROR(yamldoc::CheckLastQuoteClosed(readable, first.lastScalar));
    out.document = std::move(first.root);
    try {
      YAMLEventBuilder next(budget);
      out.further = yamldoc::ReaderEvents(readable, next).HandleNextDocument(parser);
    } catch (const YAML::Exception&) {
      out.further = true;
    } catch (const TooManyNodes&) {
      out.further = true;
    }
    return out;
  } catch (const TooManyNodes& e) {
    return e.fault;
  } catch (const YAML::DeepRecursion& e) {
    return errors::New(fmt::format("line {}, column {}: the document nests too deeply",
                                   e.mark.line + 1, e.mark.column + 1));
  } catch (const YAML::Exception& e) {
    return FromYAMLException(e);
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
  // Where the depth scan leaves the reading of brackets of text to the
  // reader, this reading is the one: its refusal comes before the reader's
  // own faults, which may be those of a text the gate ended early.
  std::unique_ptr<yamldoc::FlowWatch> watch;
  const auto verdict = [&watch] { return watch ? watch->Verdict() : nullptr; };
  try {
    // A document may be tens of megabytes: it is read where it stands
    // unless it must be mended.
    auto mended = yamldoc::MendedReaderText(text, &watch);
    if (!mended.ok()) return mended.error();
    const std::string_view readable = *mended ? std::string_view(**mended) : text;
    Error fault;
    try {
      fault = reader.Run(readable, watch.get());
    } catch (const StopReading&) {
      if (!reader.StoppedAtRefusal()) fault = reader.Fault();
    }
    TARVIX_RETURN_IF_ERROR(verdict());
    TARVIX_RETURN_IF_ERROR(fault);
    // A mapping of one pair in a flow sequence starts at its key, which may
    // be a quote that takes the rest of the text: the quote is the fault.
    TARVIX_RETURN_IF_ERROR(yamldoc::CheckLastQuoteClosed(
        readable, reader.StoppedAtRefusal() ? reader.RefusedAt() : reader.lastScalar));
  } catch (const YAML::DeepRecursion& e) {
    TARVIX_RETURN_IF_ERROR(verdict());
    return errors::New(fmt::format("line {}, column {}: the document nests too deeply", e.mark.line + 1,
                                   e.mark.column + 1));
  } catch (const YAML::Exception& e) {
    TARVIX_RETURN_IF_ERROR(verdict());
    return FromYAMLException(e);
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the document");
  }
  try {
    TARVIX_RETURN_IF_ERROR(resolveMerges(reader.root));
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the document");
  }
  return std::move(reader.root);
}

}  // namespace tarvix::inputdecode
