#include "base/yaml/document.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <forward_list>
#include <new>
#include <unordered_set>

#include "base/text/base64.h"
#include "base/text/key_path.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/reader_text.h"

namespace tarvix::yamldoc {
namespace {

// The densest text without aliases, "[:,:,:]", has three nodes for two
// bytes; the allowance holds every real document and still stops a
// "billion laughs" at once, before its copies fill the memory.
constexpr size_t kMinNodes = 100000;
constexpr size_t kNodesPerByte = 2;

// Builds the first document of a stream from its events, counting it as
// its readers see it, every alias expanded, before any of it is kept; an
// alias is the node it names, counted again at each use.
class Builder {
 public:
  // How the reading of the first document ended.
  enum class End { kNoDocument, kDocumentEnd, kStopped };

  Builder(const Limits& limits, size_t textSize, ReadingGuide* guide)
      : limits_(limits), budget_(limits, textSize), guide_(guide) {}

  Result<End> Run(EventReader& reader) {
    Event event;
    for (;;) {
      TARVIX_RETURN_IF_ERROR(reader.Next(event));
      switch (event.kind) {
        case Event::Kind::kStreamEnd:
          return End::kNoDocument;
        case Event::Kind::kDocumentStart:
          break;
        case Event::Kind::kDocumentEnd:
          return End::kDocumentEnd;
        case Event::Kind::kNull:
        case Event::Kind::kScalar:
          TARVIX_RETURN_IF_ERROR(Leaf(event));
          break;
        case Event::Kind::kAlias:
          TARVIX_RETURN_IF_ERROR(Alias(event));
          break;
        case Event::Kind::kSequenceStart:
        case Event::Kind::kMappingStart: {
          auto stop = Open(event);
          if (!stop.ok()) return stop.error();
          if (*stop) {
            // What is open ends where the reading ends, as it was read.
            while (!open_.empty()) Close(false);
            return End::kStopped;
          }
          break;
        }
        case Event::Kind::kSequenceEnd:
        case Event::Kind::kMappingEnd:
          Close(true);
          break;
      }
    }
  }

  // The document read; a null for a stream without one.
  Node Root() const { return root_ ? *root_ : Node(); }

 private:
  // What an anchored node stands for: its nodes, the bytes of its scalars
  // and its height, aliases in it expanded.
  struct Size {
    size_t nodes = 0;
    size_t bytes = 0;
    size_t height = 0;
  };
  struct Anchored {
    std::shared_ptr<const NodeData> data;
    Size size;
  };
  struct Frame {
    std::shared_ptr<NodeData> data;
    AnchorId anchor;
    size_t nodes;  // the count when the collection opened
    size_t bytes;
    size_t height;  // how far below it the deepest node stands
    std::optional<Node> key;  // a mapping's key that waits for its value
  };

  Error Count(yamldoc::Place place, size_t nodes, size_t bytes, bool alias) {
    TARVIX_RETURN_IF_ERROR(budget_.Add(place.line, place.column, nodes, bytes, alias));
    nodes_ += nodes;
    bytes_ += bytes;
    return nullptr;
  }

  // The node just counted reaches height levels below itself.
  void Reach(size_t height) {
    if (!open_.empty()) open_.back().height = std::max(open_.back().height, height + 1);
  }

  static std::shared_ptr<NodeData> DataOf(const Event& event, Node::Kind kind) {
    auto data = std::make_shared<NodeData>();
    data->kind = kind;
    data->place = event.place;
    data->style = event.style;
    data->typedByText = event.plain;
    data->text = event.text;
    const bool valued = event.kind == Event::Kind::kScalar && event.value != event.text;
    if (!event.tag.empty() || !event.anchorName.empty() || valued) {
      data->properties = std::make_unique<NodeData::Properties>(
          NodeData::Properties{std::string(event.tag), std::string(event.anchorName), std::nullopt});
      if (valued) data->properties->value = std::string(event.value);
    }
    return data;
  }

  void Keep(AnchorId anchor, std::shared_ptr<const NodeData> data, Size size) {
    if (anchor == kNoAnchor) return;
    if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
    anchors_[anchor] = Anchored{std::move(data), size};
  }

  // Where the next node stands in the collection open around it.
  ReadingGuide::Role RoleOfNext() const {
    if (open_.empty()) return ReadingGuide::Role::kRoot;
    const Frame& parent = open_.back();
    if (parent.data->kind == Node::Kind::kSequence) return ReadingGuide::Role::kItem;
    return parent.key ? ReadingGuide::Role::kValue : ReadingGuide::Role::kKey;
  }

  // Puts node in its place: the root, an item, a key or a key's value.
  void Put(Node node) {
    if (open_.empty()) {
      root_ = std::move(node);
      return;
    }
    Frame& parent = open_.back();
    if (parent.data->kind == Node::Kind::kSequence) {
      parent.data->Entries().items.push_back(std::move(node));
    } else if (!parent.key) {
      if (guide_ != nullptr) guide_->Key(node);
      parent.key = std::move(node);
    } else {
      parent.data->Entries().members.emplace_back(std::move(*parent.key), std::move(node));
      parent.key.reset();
    }
  }

  Error Leaf(const Event& event) {
    TARVIX_RETURN_IF_ERROR(Count(event.place, 1, event.text.size(), false));
    Reach(0);
    auto data = DataOf(event, event.kind == Event::Kind::kNull ? Node::Kind::kNull : Node::Kind::kScalar);
    Keep(event.anchor, data, Size{1, event.text.size(), 0});
    Put(Node(std::move(data), event.place, false));
    return nullptr;
  }

  Error Alias(const Event& event) {
    if (event.anchor >= anchors_.size()) return FaultAt(event.place, "found undefined alias");
    const Anchored& anchored = anchors_[event.anchor];
    if (open_.size() + anchored.size.height > static_cast<size_t>(kMaxDepth)) {
      return FaultAt(event.place, kNestsTooDeeply);
    }
    TARVIX_RETURN_IF_ERROR(Count(event.place, anchored.size.nodes, anchored.size.bytes, true));
    Reach(anchored.size.height);
    Put(Node(anchored.data, event.place, true));
    return nullptr;
  }

  // Opens the collection of the event; true when the guide ends the
  // reading at it.
  Result<bool> Open(const Event& event) {
    const bool map = event.kind == Event::Kind::kMappingStart;
    if (open_.empty() && !map && !limits_.notAMapping.empty()) return FaultAt(event.content, limits_.notAMapping);
    TARVIX_RETURN_IF_ERROR(Count(event.place, 1, 0, false));
    const ReadingGuide::Role role = RoleOfNext();
    auto data = DataOf(event, map ? Node::Kind::kMapping : Node::Kind::kSequence);
    open_.push_back(Frame{std::move(data), event.anchor, nodes_ - 1, bytes_, 0, {}});
    if (guide_ == nullptr) return false;
    return guide_->Open(event, role);
  }

  // Ends the innermost collection; told: for the guide to hear of.
  void Close(bool told) {
    if (open_.empty()) return;
    Frame frame = std::move(open_.back());
    open_.pop_back();
    Keep(frame.anchor, frame.data, Size{nodes_ - frame.nodes, bytes_ - frame.bytes, frame.height});
    Reach(frame.height);
    const yamldoc::Place place = frame.data->place;
    if (told && guide_ != nullptr) guide_->Close();
    Put(Node(std::move(frame.data), place, false));
  }

  const Limits& limits_;
  Budget budget_;
  ReadingGuide* guide_;
  // What the budget has counted: the sizes of anchored nodes are told by
  // them.
  size_t nodes_ = 0;
  size_t bytes_ = 0;
  std::vector<Frame> open_;
  std::vector<Anchored> anchors_;
  std::optional<Node> root_;
};

// What read makes of the events of text, the text checked and decoded
// first; a reading that runs out of memory is refused, not ended.
template <typename Read>
auto withEvents(std::string_view text, Read read) -> decltype(read(std::declval<EventReader&>())) {
  try {
    // A document may be tens of megabytes: it is read where it stands
    // unless it is to be decoded.
    auto decoded = DecodedText(text);
    if (!decoded.ok()) return decoded.error();
    EventReader reader(*decoded ? std::string_view(**decoded) : text);
    return read(reader);
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the document");
  }
}

class KeyCheck {
 public:
  explicit KeyCheck(KeyReading reading) : reading_(reading) {}

  Error Check(const Node& node) {
    if (!node.IsMapping() && !node.IsSequence()) return nullptr;
    // An alias stands for the node it names.
    if (!seen_.insert(node.Identity()).second) return nullptr;
    const size_t size = path_.size();
    if (node.IsSequence()) {
      size_t index = 0;
      for (const Node& item : node.Items()) {
        text::AppendIndexStep(path_, index++);
        TARVIX_RETURN_IF_ERROR(Check(item));
        path_.resize(size);
      }
      return nullptr;
    }
    std::unordered_map<std::string_view, text::Place> keys;
    for (const auto& [key, value] : node.Members()) {
      // A "<<" that is a merge key is one to every reader of the files
      // checked, and so is !!merge on a key of no text to those that merge
      // it (a key of no text to kubectl, which nothing reads); any other
      // key tagged !!merge is a key of its text to some (kubectl), and
      // counts as one.
      if (IsMergeKey(key) && key.IsScalar() && (key.Text() == "<<" || key.Text().empty())) {
        path_ += "[\"<<\"]";
      } else if (key.IsScalar()) {
        const std::string_view name = nameOf(key);
        text::AppendKeyStep(path_, name);
        if (auto [at, fresh] = keys.emplace(name, key.Mark()); !fresh) {
          return text::GivenTwice(path_, at->second, key.Mark());
        }
      } else {
        path_ += "[?]";
      }
      TARVIX_RETURN_IF_ERROR(Check(value));
      path_.resize(size);
    }
    return nullptr;
  }

 private:
  // The key as the reader reads it; a string decoded is kept while the
  // check runs.
  std::string_view nameOf(const Node& key) {
    if (reading_ == KeyReading::kString && TagOf(key.Tag()) == YAMLTag::kBinary) {
      return decoded_.emplace_front(StringOf(key));
    }
    return key.Text();
  }

  KeyReading reading_;
  std::string path_;
  std::unordered_set<const void*> seen_;
  std::forward_list<std::string> decoded_;
};

struct Merge {
  std::unordered_set<std::string> given;  // the keys out has
  std::unordered_set<const void*> done;   // the mappings merged: again, they add nothing
  std::vector<Node::Member> out;
};

constexpr char kMergeWhat[] = "a merge key merges a mapping or a list of mappings";

// Adds the entries of map under keys not given yet, its own first, then
// those of what it merges, in the order in which they win: a later merge
// key over an earlier one, and within a list an earlier mapping over a
// later one, as a reader that puts each merge key's mappings (a list's in
// reverse) before the mapping's own entries and lets a later entry win
// reads them. A mapping merged again adds nothing: its first reach won
// every key it gives.
Error merge(const Node& map, int depth, Merge& m) {
  if (depth > kMaxDepth) return FaultAt(map.Mark(), "merge keys nest too deeply");
  if (!m.done.insert(map.Identity()).second) return nullptr;
  const std::vector<Node::Member>& members = map.Members();
  for (const auto& [key, value] : members) {
    if (!IsMergeKey(key) || value.IsMapping()) continue;
    if (!value.IsSequence()) return FaultAt(value.Mark(), kMergeWhat);
    for (const Node& item : value.Items()) {
      if (!item.IsMapping()) return FaultAt(item.Mark(), kMergeWhat);
    }
  }
  if (depth == 0) {
    // A key the mapping gives twice stays twice, for its reader to tell; a
    // key that is no scalar is kept as it is, for the reader to refuse.
    for (const auto& member : members) {
      if (IsMergeKey(member.first)) continue;
      if (member.first.IsScalar()) m.given.insert(member.first.Text());
      m.out.push_back(member);
    }
  } else {
    // In a merged mapping the later of two entries of a key wins.
    const size_t first = m.out.size();
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      const Node& key = it->first;
      if (IsMergeKey(key) || (key.IsScalar() && !m.given.insert(key.Text()).second)) continue;
      m.out.push_back(*it);
    }
    std::reverse(m.out.begin() + static_cast<std::ptrdiff_t>(first), m.out.end());
  }
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (!IsMergeKey(it->first)) continue;
    const Node& value = it->second;
    if (value.IsMapping()) {
      TARVIX_RETURN_IF_ERROR(merge(value, depth + 1, m));
      continue;
    }
    for (const Node& item : value.Items()) TARVIX_RETURN_IF_ERROR(merge(item, depth + 1, m));
  }
  return nullptr;
}

// Adds to out, as first reached, each node reached again. A node of one
// handle is reached once for each time the node that holds it is: only the
// others are kept, which in a document without aliases are few.
void shared(const Node& node, NodeSet& seen, std::vector<Node>& first, NodeSet& again, std::vector<Node>& out) {
  if (!node.SoleHandle()) {
    if (const auto index = seen.Find(node)) {
      if (!again.Find(node)) {
        again.Add(node);
        out.push_back(first[*index]);
      }
      return;
    }
    seen.Add(node);
    first.push_back(node);
  }
  for (const Node& item : node.Items()) shared(item, seen, first, again, out);
  for (const auto& [key, value] : node.Members()) {
    shared(key, seen, first, again, out);
    shared(value, seen, first, again, out);
  }
}

// Whether a scalar is read by its text: plain without a tag, or with the
// schema's tag of the kind asked.
bool readAs(const Node& node, YAMLTag kind) {
  if (!node.IsScalar()) return false;
  if (node.Tag().empty()) return node.Style() == ScalarStyle::kPlain && !node.IsProgramString();
  return TagOf(node.Tag()) == kind;
}

}  // namespace

std::optional<size_t> NodeSet::Find(const Node& node) const {
  const auto it = byNode_.find(node.Identity());
  if (it == byNode_.end()) return std::nullopt;
  return it->second;
}

size_t NodeSet::Add(const Node& node) { return byNode_.emplace(node.Identity(), byNode_.size()).first->second; }

std::vector<Node> SharedNodes(const Node& root) {
  NodeSet seen;
  NodeSet again;
  std::vector<Node> first;
  std::vector<Node> out;
  shared(root, seen, first, again, out);
  return out;
}

bool IsMergeKey(const Node& key) {
  const std::string& tag = key.Tag();
  if (!tag.empty() && tag == kMergeTag) return true;
  if (!key.IsScalar() || key.Text() != std::string_view("<<") || key.IsProgramString()) return false;
  // "<<" read by its text: plain, or in any style under the non-specific
  // "!", which leaves a scalar to be resolved as a plain one is.
  return tag == std::string_view("!") || (tag.empty() && key.Style() == ScalarStyle::kPlain);
}

std::optional<bool> BoolOf(const Node& node) {
  if (!readAs(node, YAMLTag::kBool)) return std::nullopt;
  return BoolFieldValue(node.Text());
}

std::optional<int64_t> IntegerOf(const Node& node) {
  if (!readAs(node, YAMLTag::kInt)) return std::nullopt;
  const auto decimal = PlainIntegerDecimal(node.Text());
  if (!decimal) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(decimal->data(), decimal->data() + decimal->size(), value);
  if (ec != std::errc() || end != decimal->data() + decimal->size()) return std::nullopt;
  return value;
}

Result<std::vector<Node::Member>> MergedEntries(const Node& map) {
  Merge m;
  TARVIX_RETURN_IF_ERROR(merge(map, 0, m));
  return std::move(m.out);
}

Result<const std::vector<Node::Member>*> EntriesOf(const Node& map, std::vector<Node::Member>& merged) {
  const auto& members = map.Members();
  if (std::none_of(members.begin(), members.end(), [](const Node::Member& m) { return IsMergeKey(m.first); })) {
    return &members;
  }
  auto entries = MergedEntries(map);
  if (!entries.ok()) return entries.error();
  merged = std::move(*entries);
  return &merged;
}

Error CheckUniqueKeys(const Node& root, KeyReading reading) { return KeyCheck(reading).Check(root); }

std::string StringOf(const Node& node) {
  if (node.IsNull()) return std::string();
  if (TagOf(node.Tag()) != YAMLTag::kBinary) return node.Text();
  // The reader took the value for base64 once its blanks were dropped.
  auto bytes = text::DecodeBase64(node.Value());
  return bytes.ok() ? std::move(*bytes) : std::string();
}

size_t ExpansionAllowance(size_t textSize) { return kMinNodes + kNodesPerByte * textSize; }

size_t NodeAllowance(const Limits& limits, size_t textSize) {
  const size_t allowance = ExpansionAllowance(textSize);
  return limits.nodes == 0 ? allowance : std::min(limits.nodes, allowance);
}

Budget::Budget(const Limits& limits, size_t textSize)
    : nodesLeft_(NodeAllowance(limits, textSize)), bytesLeft_(limits.bytes) {}

Error Budget::Add(int line, int column, size_t nodes, size_t bytes, bool alias) {
  if (nodes > nodesLeft_ || bytes > bytesLeft_) {
    return FaultAt({line, column}, alias || expanded_ ? "the document expands too much through aliases"
                                                      : "the document holds too many nodes");
  }
  expanded_ = expanded_ || alias;
  nodesLeft_ -= nodes;
  bytesLeft_ -= bytes;
  return nullptr;
}

Result<Node> LoadDocument(std::string_view text, const Limits& limits, ReadingGuide* guide) {
  return withEvents(text, [&](EventReader& reader) -> Result<Node> {
    Builder builder(limits, text.size(), guide);
    auto end = builder.Run(reader);
    if (!end.ok()) return end.error();
    if (*end == Builder::End::kDocumentEnd) TARVIX_RETURN_IF_ERROR(CheckNoSecondDocument(reader));
    return builder.Root();
  });
}

Result<FirstDocument> LoadFirstDocument(std::string_view text, const Limits& limits) {
  return withEvents(text, [&](EventReader& reader) -> Result<FirstDocument> {
    Builder builder(limits, text.size(), nullptr);
    auto end = builder.Run(reader);
    if (!end.ok()) return end.error();
    FirstDocument out;
    if (*end == Builder::End::kNoDocument) return out;
    out.root = builder.Root();
    // Anything but the end of the stream follows: a document, or text that
    // is no YAML.
    Event next;
    out.further = reader.Next(next) || next.kind != Event::Kind::kStreamEnd;
    return out;
  });
}

}  // namespace tarvix::yamldoc
