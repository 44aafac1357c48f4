#include "base/yaml/document.h"

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>
#include <yaml-cpp/yaml.h>

#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/key_path.h"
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

// Walks the documents of a YAML stream by their events, keeping none. The
// YAML reader takes a "," outside a flow collection for an empty document
// and stays there, so every further read is another empty document at the
// same place and a loop over the stream never ends: a document that starts
// where the one before it started is text the reader cannot pass.
class DocumentScan : public YAML::EventHandler {
 public:
  // Errors: a second document with content, or text the reader cannot pass.
  Error Run(std::istream& in) {
    YAML::Parser parser(in);
    for (size_t index = 0;; ++index) {
      root_ = std::nullopt;
      if (!parser.HandleNextDocument(*this)) return nullptr;
      if (index > 0 && start_.pos == previousStart_.pos) return errorAt(start_, "the text here is not YAML");
      previousStart_ = start_;
      if (index > 0 && root_) return errorAt(*root_, "a second document; the input must hold one");
    }
  }

  void OnDocumentStart(const YAML::Mark& mark) override { start_ = mark; }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { content(mark); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t, const std::string&) override {
    content(mark);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    content(mark);
  }
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    content(mark);
  }
  void OnMapEnd() override {}

 private:
  // The root's event comes first: its mark is where the document's content
  // begins. A null root is no content.
  void content(const YAML::Mark& mark) {
    if (!root_) root_ = mark;
  }

  YAML::Mark start_;
  YAML::Mark previousStart_;
  std::optional<YAML::Mark> root_;
};

struct Walk {
  size_t nodesLeft;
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
  if (w.nodesLeft == 0) return errorAt(node.Mark(), "the document expands too much through aliases");
  --w.nodesLeft;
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

}  // namespace

bool IsMergeKey(const YAML::Node& key) { return key.IsScalar() && key.Scalar() == "<<" && key.Tag() == "?"; }

Result<Entries> MergedEntries(const YAML::Node& map) {
  Merge m;
  TARVIX_RETURN_IF_ERROR(merge(map, 0, m));
  return std::move(m.out);
}

Error CheckUniqueKeys(const YAML::Node& root) { return KeyCheck().Node(root); }

size_t ExpansionAllowance(size_t textSize) { return kMinNodes + kNodesPerByte * textSize; }

Error CheckExpansion(const YAML::Node& root, size_t textSize) {
  Walk w{ExpansionAllowance(textSize), {}};
  return walk(root, 0, w);
}

Result<YAML::Node> LoadDocument(std::string_view text) {
  try {
    auto readable = ReaderText(text);
    if (!readable.ok()) return readable.error();
    // The whole stream is read: a second document would otherwise be
    // dropped without a word.
    {
      std::istringstream in{*readable};
      TARVIX_RETURN_IF_ERROR(DocumentScan().Run(in));
    }
    YAML::Node node = YAML::Load(*readable);
    TARVIX_RETURN_IF_ERROR(CheckExpansion(node, text.size()));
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
