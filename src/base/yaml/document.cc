#include "base/yaml/document.h"

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "base/text/key_path.h"
#include "base/yaml/events.h"
#include "base/yaml/lexical.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/reader_text.h"

namespace tarvix::yamldoc {
namespace {

// The densest text without aliases, "[:,:,:]", has three nodes for two
// bytes; the allowance holds every real document and still stops a
// "billion laughs" at once, before its copies fill the memory.
constexpr size_t kMinNodes = 100000;
constexpr size_t kNodesPerByte = 2;

Error errorAt(const YAML::Mark& mark, std::string_view what) {
  const int line = mark.is_null() ? 0 : mark.line + 1;
  const int column = mark.is_null() ? 0 : mark.column + 1;
  return errors::New(fmt::format("line {}, column {}: {}", line, column, what));
}

// Counts on budget the nodes and bytes that the node at mark stands for.
Error countAt(Budget& budget, const YAML::Mark& mark, size_t nodes, size_t bytes, bool alias) {
  const int line = mark.is_null() ? 0 : mark.line + 1;
  const int column = mark.is_null() ? 0 : mark.column + 1;
  return budget.Add(line, column, nodes, bytes, alias);
}

// Ends a walk of events whose outcome is known.
struct StopScan {};

// Walks the documents of a YAML stream by their events, keeping none, and
// counts the first one as its readers see it, every alias expanded. The
// YAML reader takes a "," outside a flow collection for an empty document
// and stays there, so every further read is another empty document at the
// same place and a loop over the stream never ends: a document that starts
// where the one before it started is text the reader cannot pass.
class DocumentScan : public YAML::EventHandler {
 public:
  DocumentScan(Budget budget, std::string_view text) : budget_(budget), text_(text), events_(text, *this) {}

  // Errors: a second document with content, text the reader cannot pass, a
  // bound passed, a quote the text does not close; ReaderEvents' refusals
  // are thrown.
  Error Run() {
    TextStream in(text_);
    YAML::Parser parser(in);
    try {
      for (size_t index = 0;; ++index) {
        document_ = index;
        root_ = std::nullopt;
        if (!events_.HandleNextDocument(parser)) return CheckLastQuoteClosed(text_, lastScalar_);
        if (index > 0 && start_.pos == previousStart_.pos) return errorAt(start_, "the text here is not YAML");
        previousStart_ = start_;
        if (index > 0 && root_) return errorAt(*root_, "a second document; the input must hold one");
      }
    } catch (const StopScan&) {
      return std::move(fault_);
    }
  }

  // The values of the first document that ReaderEvents mends.
  std::vector<ReaderEvents::Mend> Mends() { return events_.Mends(); }
  void KeepMends() { events_.KeepMends(); }

  void OnDocumentStart(const YAML::Mark& mark) override { start_ = mark; }
  void OnDocumentEnd() override {}
  // A null root is no content.
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Leaf(mark, anchor, 0, false); }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    content(mark);
    if (document_ > 0) return;
    // The reader itself refuses an alias of no anchor.
    if (anchor >= anchors_.size()) return;
    const Size& size = anchors_[anchor];
    if (size.open) Fail(size.mark, "the document refers to itself through an alias");
    if (depth() + size.height > static_cast<size_t>(kMaxDepth)) Fail(mark, "the document nests too deeply");
    Add(mark, size.nodes, size.bytes, true);
    Reach(size.height);
  }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, const std::string& value) override {
    if (document_ == 0 && mark.pos > lastScalar_.pos) lastScalar_ = mark;
    Leaf(mark, anchor, value.size(), true);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Open(mark, anchor);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Open(mark, anchor);
  }
  void OnMapEnd() override { Close(); }

 private:
  // What an anchored node stands for: its nodes, the bytes of its scalars
  // and its height, aliases in it expanded.
  struct Size {
    size_t nodes = 0;
    size_t bytes = 0;
    size_t height = 0;
    bool open = false;
    YAML::Mark mark;
  };
  struct Frame {
    YAML::anchor_t anchor;
    size_t nodes;   // the count when the container opened
    size_t bytes;
    size_t height;  // how far below it the deepest node stands
  };

  // The root's event comes first: its mark is where the document's content
  // begins. A null root is no content.
  void content(const YAML::Mark& mark) {
    if (!root_) root_ = mark;
  }

  [[noreturn]] void Fail(const YAML::Mark& mark, std::string_view what) {
    fault_ = errorAt(mark, what);
    throw StopScan();
  }

  size_t depth() const { return open_.size(); }

  // Counts nodes and bytes the node at mark stands for.
  void Add(const YAML::Mark& mark, size_t nodes, size_t bytes, bool alias) {
    if (Error fault = countAt(budget_, mark, nodes, bytes, alias)) {
      fault_ = std::move(fault);
      throw StopScan();
    }
    nodes_ += nodes;
    bytes_ += bytes;
  }

  // The node just counted reaches height levels below itself.
  void Reach(size_t height) {
    if (!open_.empty()) open_.back().height = std::max(open_.back().height, height + 1);
  }

  void Anchor(YAML::anchor_t anchor, const Size& size) {
    if (anchor == YAML::NullAnchor) return;
    if (anchors_.size() <= anchor) anchors_.resize(anchor + 1);
    anchors_[anchor] = size;
  }

  void Leaf(const YAML::Mark& mark, YAML::anchor_t anchor, size_t bytes, bool isContent) {
    if (isContent) content(mark);
    if (document_ > 0) return;
    if (depth() > static_cast<size_t>(kMaxDepth)) Fail(mark, "the document nests too deeply");
    Add(mark, 1, bytes, false);
    Reach(0);
    Anchor(anchor, Size{1, bytes, 0, false, mark});
  }

  void Open(const YAML::Mark& mark, YAML::anchor_t anchor) {
    content(mark);
    if (document_ > 0) return;
    if (depth() > static_cast<size_t>(kMaxDepth)) Fail(mark, "the document nests too deeply");
    Add(mark, 1, 0, false);
    Anchor(anchor, Size{0, 0, 0, true, mark});
    open_.push_back(Frame{anchor, nodes_ - 1, bytes_, 0});
  }

  void Close() {
    if (document_ > 0 || open_.empty()) return;
    const Frame frame = open_.back();
    open_.pop_back();
    if (frame.anchor != YAML::NullAnchor) {
      Size& size = anchors_[frame.anchor];
      size = Size{nodes_ - frame.nodes, bytes_ - frame.bytes, frame.height, false, size.mark};
    }
    Reach(frame.height);
  }

  Budget budget_;
  std::string_view text_;
  ReaderEvents events_;
  // What the budget has counted: the sizes of anchored nodes are told by
  // them.
  size_t nodes_ = 0;
  size_t bytes_ = 0;
  size_t document_ = 0;
  std::vector<Frame> open_;
  std::vector<Size> anchors_;
  Error fault_;
  YAML::Mark start_;
  YAML::Mark previousStart_;
  std::optional<YAML::Mark> root_;
  // Where the first document's last scalar starts.
  YAML::Mark lastScalar_ = YAML::Mark::null_mark();
};

// Blanks, comments and the end of the line: what may follow "---" or an
// entry's "-".
bool blankAt(std::string_view text, size_t i) {
  return i >= text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n';
}

struct Walk {
  Budget budget;
  // The nodes from the root down to the one being walked.
  std::vector<const YAML::Node*> path;
};

// The first node on the path that holds itself; none when the path has no
// loop. Only a walk that went too deep pays for telling a loop from depth.
const YAML::Node* holdsItself(const std::vector<const YAML::Node*>& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    for (size_t j = i + 1; j < path.size(); ++j) {
      if (path[i]->is(*path[j])) return path[i];
    }
  }
  return nullptr;
}

Error walk(const YAML::Node& node, int depth, Walk& w) {
  w.path.push_back(&node);
  if (depth > kMaxDepth) {
    if (const YAML::Node* loop = holdsItself(w.path)) {
      return errorAt(loop->Mark(), "the document refers to itself through an alias");
    }
    return errorAt(node.Mark(), "the document nests too deeply");
  }
  // Without aliases a text holds fewer nodes than the budget allows: the
  // walk runs out of it only in what aliases stand for.
  TARVIX_RETURN_IF_ERROR(countAt(w.budget, node.Mark(), 1, 0, true));
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) TARVIX_RETURN_IF_ERROR(walk(item, depth + 1, w));
  } else if (node.IsMap()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      TARVIX_RETURN_IF_ERROR(walk(it->first, depth + 1, w));
      TARVIX_RETURN_IF_ERROR(walk(it->second, depth + 1, w));
    }
  }
  w.path.pop_back();
  return nullptr;
}

text::Place placeOf(const YAML::Mark& mark) {
  if (mark.is_null()) return {};
  return {mark.line + 1, mark.column + 1};
}

class KeyCheck {
 public:
  Error Node(const YAML::Node& node) {
    if (!node.IsMap() && !node.IsSequence()) return nullptr;
    // An alias stands for the node it names, mark and all.
    if (!node.Mark().is_null() && !seen_.insert(node.Mark().pos).second) return nullptr;
    const size_t size = path_.size();
    if (node.IsSequence()) {
      size_t index = 0;
      for (const YAML::Node& item : node) {
        text::AppendIndexStep(path_, index++);
        TARVIX_RETURN_IF_ERROR(Node(item));
        path_.resize(size);
      }
      return nullptr;
    }
    std::unordered_map<std::string, YAML::Mark> keys;
    for (auto it = node.begin(); it != node.end(); ++it) {
      const YAML::Node key = it->first;
      if (IsMergeKey(key)) {
        path_ += "[\"<<\"]";
      } else if (key.IsScalar()) {
        text::AppendKeyStep(path_, key.Scalar());
        if (auto [at, fresh] = keys.emplace(key.Scalar(), key.Mark()); !fresh) {
          return text::GivenTwice(path_, placeOf(at->second), placeOf(key.Mark()));
        }
      } else {
        path_ += "[?]";
      }
      TARVIX_RETURN_IF_ERROR(Node(it->second));
      path_.resize(size);
    }
    return nullptr;
  }

 private:
  std::string path_;
  std::unordered_set<int> seen_;
};

using Entries = std::vector<std::pair<YAML::Node, YAML::Node>>;

struct Merge {
  std::unordered_set<std::string> given;  // the keys out has
  std::vector<YAML::Node> done;           // the mappings merged: again, they add nothing
  Entries out;
};

// Adds the entries of map under keys not given yet, its own first, then
// those of what it merges.
Error merge(const YAML::Node& map, int depth, Merge& m) {
  if (depth > kMaxDepth) return errorAt(map.Mark(), "merge keys nest too deeply");
  for (const YAML::Node& done : m.done) {
    if (done.is(map)) return nullptr;
  }
  m.done.push_back(map);
  std::vector<YAML::Node> merged;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const YAML::Node key = it->first;
    if (IsMergeKey(key)) {
      const YAML::Node value = it->second;
      if (value.IsMap()) {
        merged.push_back(value);
        continue;
      }
      if (!value.IsSequence()) return errorAt(value.Mark(), "a merge key merges a mapping or a list of mappings");
      for (const YAML::Node& item : value) {
        if (!item.IsMap()) return errorAt(item.Mark(), "a merge key merges a mapping or a list of mappings");
        merged.push_back(item);
      }
      continue;
    }
    // A key that is no scalar is kept as it is, for the reader to refuse;
    // so is one the mapping gives twice, which is for its reader to tell.
    if (key.IsScalar() && !m.given.insert(key.Scalar()).second && depth > 0) continue;
    m.out.emplace_back(key, it->second);
  }
  for (const YAML::Node& next : merged) TARVIX_RETURN_IF_ERROR(merge(next, depth + 1, m));
  return nullptr;
}

void shared(const YAML::Node& node, NodeSet& seen, NodeSet& again, std::vector<YAML::Node>& out) {
  if (!node.IsDefined()) return;
  if (seen.Find(node)) {
    if (!again.Find(node)) {
      again.Add(node);
      out.push_back(node);
    }
    return;
  }
  seen.Add(node);
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) shared(item, seen, again, out);
  } else if (node.IsMap()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      shared(it->first, seen, again, out);
      shared(it->second, seen, again, out);
    }
  }
}

}  // namespace

std::optional<size_t> NodeSet::Find(const YAML::Node& node) const {
  const auto it = byPlace_.find(node.Mark().pos);
  if (it == byPlace_.end()) return std::nullopt;
  for (const auto& [known, index] : it->second) {
    if (known.is(node)) return index;
  }
  return std::nullopt;
}

size_t NodeSet::Add(const YAML::Node& node) {
  if (const auto known = Find(node)) return *known;
  byPlace_[node.Mark().pos].emplace_back(node, size_);
  return size_++;
}

std::vector<YAML::Node> SharedNodes(const YAML::Node& root) {
  NodeSet seen;
  NodeSet again;
  std::vector<YAML::Node> out;
  shared(root, seen, again, out);
  return out;
}

bool IsMergeKey(const YAML::Node& key) { return key.IsScalar() && key.Scalar() == "<<" && key.Tag() == "?"; }

std::optional<bool> BoolOf(const YAML::Node& node) {
  if (!node.IsScalar()) return std::nullopt;
  const YAMLTag tag = node.Tag() == "?" ? YAMLTag::kBool : TagOf(node.Tag());
  if (tag != YAMLTag::kBool) return std::nullopt;
  return BoolFieldValue(node.Scalar());
}

std::optional<int64_t> IntegerOf(const YAML::Node& node) {
  if (!node.IsScalar()) return std::nullopt;
  const YAMLTag tag = node.Tag() == "?" ? YAMLTag::kInt : TagOf(node.Tag());
  if (tag != YAMLTag::kInt) return std::nullopt;
  const auto decimal = PlainIntegerDecimal(node.Scalar());
  if (!decimal) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(decimal->data(), decimal->data() + decimal->size(), value);
  if (ec != std::errc() || end != decimal->data() + decimal->size()) return std::nullopt;
  return value;
}

Result<Entries> MergedEntries(const YAML::Node& map) {
  Merge m;
  TARVIX_RETURN_IF_ERROR(merge(map, 0, m));
  return std::move(m.out);
}

Error CheckUniqueKeys(const YAML::Node& root) { return KeyCheck().Node(root); }

size_t ExpansionAllowance(size_t textSize) { return kMinNodes + kNodesPerByte * textSize; }

size_t NodeAllowance(const Limits& limits, size_t textSize) {
  const size_t allowance = ExpansionAllowance(textSize);
  return limits.nodes == 0 ? allowance : std::min(limits.nodes, allowance);
}

Budget::Budget(const Limits& limits, size_t textSize)
    : nodesLeft_(NodeAllowance(limits, textSize)), bytesLeft_(limits.bytes) {}

Error Budget::Add(int line, int column, size_t nodes, size_t bytes, bool alias) {
  if (nodes > nodesLeft_ || bytes > bytesLeft_) {
    return errors::New(fmt::format("line {}, column {}: {}", line, column,
                                   alias || expanded_ ? "the document expands too much through aliases"
                                                      : "the document holds too many nodes"));
  }
  expanded_ = expanded_ || alias;
  nodesLeft_ -= nodes;
  bytesLeft_ -= bytes;
  return nullptr;
}

Error CheckExpansion(const YAML::Node& root, size_t textSize) {
  // The nodes alone: LoadDocument's CheckBudget has counted the bytes.
  Walk w{Budget(Limits{std::numeric_limits<size_t>::max(), 0, {}}, textSize), {}};
  return walk(root, 0, w);
}

RootStart FindRootStart(std::string_view text) {
  size_t i = TextOrigin(text);
  bool lineStart = true;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#' || (lineStart && c == '%')) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (lineStart && text.substr(i).starts_with("---") && blankAt(text, i + 3)) {
      i += 3;
      lineStart = false;
    } else if (c == '!' || c == '&') {
      i = std::max(PropertyEnd(text, i), i + 1);
      lineStart = false;
    } else {
      return {i, c == '[' || (c == '-' && blankAt(text, i + 1))};
    }
  }
  return {i, false};
}

namespace {

// CheckBudget, keeping the values ReaderEvents mends in mends when given.
Error scan(std::string_view readable, size_t textSize, const Limits& limits, std::vector<ReaderEvents::Mend>* mends) {
  if (!limits.notAMapping.empty()) {
    if (const RootStart root = FindRootStart(readable); root.sequence) {
      return errorAt(MarkAt(readable, root.offset), limits.notAMapping);
    }
  }
  try {
    DocumentScan scan(Budget(limits, textSize), readable);
    if (mends != nullptr) scan.KeepMends();
    TARVIX_RETURN_IF_ERROR(scan.Run());
    if (mends != nullptr) *mends = scan.Mends();
    return nullptr;
  } catch (const YAML::DeepRecursion& e) {
    return errorAt(e.mark, "the document nests too deeply");
  } catch (const YAML::Exception& e) {
    if (e.mark.is_null()) return errors::New(e.msg);
    return errorAt(e.mark, e.msg);
  }
}

// The library's nodes of the scalars that mends name, by their places.
void mendTargets(const YAML::Node& node, const std::unordered_map<int, size_t>& byPlace, NodeSet& seen,
                 std::vector<std::optional<YAML::Node>>& targets) {
  if (seen.Find(node)) return;
  seen.Add(node);
  if (node.IsScalar()) {
    if (const auto it = byPlace.find(node.Mark().pos); it != byPlace.end() && !targets[it->second]) {
      targets[it->second] = node;
    }
  } else if (node.IsSequence()) {
    for (const YAML::Node& item : node) mendTargets(item, byPlace, seen, targets);
  } else if (node.IsMap()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      mendTargets(it->first, byPlace, seen, targets);
      mendTargets(it->second, byPlace, seen, targets);
    }
  }
}

// Sets the values ReaderEvents mends in the library's nodes of root, read
// from readable. A scalar takes its value in place. The library makes a
// node null only anew, without the place it had, and nodes are told apart
// by their places: the nulls that tags make ("!!null yes") are read from a
// text that holds a "~" at each of their places (and line breaks where the
// document has them), in one flow sequence, and take the places of the
// scalars they stand for, their tags kept. Only the document's first node,
// which no byte but line breaks comes before, has no room for the "[": it
// becomes null without a place.
Error mendNodes(const YAML::Node& root, std::string_view readable, const std::vector<ReaderEvents::Mend>& mends) {
  std::unordered_map<int, size_t> byPlace;
  for (size_t i = 0; i < mends.size(); ++i) byPlace[mends[i].pos] = i;
  std::vector<std::optional<YAML::Node>> targets(mends.size());
  NodeSet seen;
  mendTargets(root, byPlace, seen, targets);
  const std::string_view body = readable.substr(TextOrigin(readable));
  const size_t firstByte = std::min(body.find_first_not_of('\n'), body.size());
  std::string places;
  std::vector<size_t> placed;  // the mends whose nulls the text holds, in its order
  for (size_t i = 0; i < mends.size(); ++i) {
    if (!targets[i]) continue;
    // Setting a node sets it wherever the document uses it.
    YAML::Node& target = *targets[i];
    if (!mends[i].null) {
      target = mends[i].value;
      continue;
    }
    const size_t pos = static_cast<size_t>(mends[i].pos);
    if (pos <= firstByte) {
      target = YAML::Node(YAML::NodeType::Null);
      target.SetTag(mends[i].tag);
      continue;
    }
    // A null's place begins a tag, or an anchor, of two bytes at least.
    if (pos + 1 >= body.size() || body[pos + 1] == '\n') return errors::New("a null of a tag has no place to be read at");
    if (places.empty()) {
      places.assign(body.size(), ' ');
      for (size_t k = body.find('\n'); k != std::string_view::npos; k = body.find('\n', k + 1)) places[k] = '\n';
    }
    placed.push_back(i);
  }
  if (placed.empty()) return nullptr;
  std::sort(placed.begin(), placed.end(), [&](size_t a, size_t b) { return mends[a].pos < mends[b].pos; });
  places[firstByte] = '[';
  for (size_t k = 0; k < placed.size(); ++k) {
    const size_t pos = static_cast<size_t>(mends[placed[k]].pos);
    places[pos] = '~';
    places[pos + 1] = k + 1 < placed.size() ? ',' : ']';
  }
  const YAML::Node nulls = YAML::Load(places);
  if (!nulls.IsSequence() || nulls.size() != placed.size()) return errors::New("the nulls of tags do not read");
  for (size_t k = 0; k < placed.size(); ++k) {
    const ReaderEvents::Mend& mend = mends[placed[k]];
    const YAML::Node null = nulls[k];
    if (!null.IsNull() || null.Mark().pos != mend.pos) return errors::New("a null of a tag lost its place");
    YAML::Node& target = *targets[placed[k]];
    target = null;
    target.SetTag(mend.tag);
  }
  return nullptr;
}

}  // namespace

Error CheckBudget(std::string_view readable, size_t textSize, const Limits& limits) {
  return scan(readable, textSize, limits, nullptr);
}

Result<YAML::Node> LoadDocument(std::string_view text, const Limits& limits) {
  try {
    // A list where a mapping must stand is refused at its first byte, before
    // anything else about it is read (the text of UTF-16 or UTF-32 once it
    // is decoded).
    if (!limits.notAMapping.empty() && !WideByMark(text)) {
      std::string lines;
      std::string_view early = text;
      if (HasLoneCarriageReturn(text)) {
        lines = text;
        BreakLoneCarriageReturns(lines);
        early = lines;
      }
      if (const RootStart root = FindRootStart(early); root.sequence) {
        return errorAt(MarkAt(early, root.offset), limits.notAMapping);
      }
    }
    auto readable = ReaderText(text);
    if (!readable.ok()) return readable.error();
    // The whole stream is read, counted before any of it is kept: a second
    // document would otherwise be dropped without a word.
    std::vector<ReaderEvents::Mend> mends;
    TARVIX_RETURN_IF_ERROR(scan(*readable, text.size(), limits, &mends));
    YAML::Node node = YAML::Load(*readable);
    TARVIX_RETURN_IF_ERROR(CheckExpansion(node, text.size()));
    if (!mends.empty()) TARVIX_RETURN_IF_ERROR(mendNodes(node, *readable, mends));
    return node;
  } catch (const YAML::DeepRecursion& e) {
    return errorAt(e.mark, "the document nests too deeply");
  } catch (const YAML::Exception& e) {
    if (e.mark.is_null()) return errors::New(e.msg);
    return errorAt(e.mark, e.msg);
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the document");
  } catch (const std::exception& e) {
    return errors::New(e.what());
  }
}

}  // namespace tarvix::yamldoc
