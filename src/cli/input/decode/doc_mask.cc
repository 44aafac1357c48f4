#include "cli/input/decode/doc_mask.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/yaml/plain_scalar.h"
#include "cli/input/decode/doc_node.h"

namespace tarvix::inputdecode {
namespace {

// Quoted and tagged scalars are text (JSON keys always are); plain ones
// unless they read as null, a bool or a number.
bool isTextKey(const DocNode& key) {
  if (key.kind != DocNode::Kind::kScalar) return false;
  return key.quoted || yamldoc::ResolvePlain(key.text) == yamldoc::PlainType::kString;
}

// Collects leaf paths into a mask. A path of mask::kMaxDepth keys already
// fails the merge, so the walk goes no deeper than that.
class LeafCollector {
 public:
  explicit LeafCollector(mask::MaskPtr mask) : mask_(std::move(mask)) {}

  Error Leaf() {
    mask::MaskPtr chain = mask::FieldPath(path_).ToMask();
    if (Error err = mask_->Merge(chain.get())) return errors::Wrap(err, "merge mask and field path");
    return nullptr;
  }
  bool TooDeep() const { return path_.size() >= static_cast<size_t>(mask::kMaxDepth); }
  void Push(std::string key) { path_.push_back(std::move(key)); }
  void Pop() { path_.pop_back(); }

 private:
  mask::MaskPtr mask_;
  std::vector<mask::FieldKey> path_;
};

// Returns the error, and in `added` whether the node gave any path.
Error walk(const DocNode& node, LeafCollector& c, bool& added) {
  const bool object = node.kind == DocNode::Kind::kMapping && std::all_of(node.keys.begin(), node.keys.end(), isTextKey);
  const bool list = node.kind == DocNode::Kind::kSequence;
  if (c.TooDeep() || !(object || list)) {
    added = true;
    return c.Leaf();
  }
  added = false;
  for (size_t i = 0; i < node.items.size(); ++i) {
    c.Push(object ? node.keys[i].text : std::to_string(i));
    bool sub = false;
    Error err = walk(node.items[i], c, sub);
    if (!err && !sub && list) {
      // An empty item still occupies its index.
      sub = true;
      err = c.Leaf();
    }
    c.Pop();
    if (err) return err;
    added = added || sub;
  }
  return nullptr;
}

}  // namespace

Result<mask::MaskPtr> DocumentMask(const DocNode& document) {
  mask::MaskPtr out = mask::New();
  LeafCollector c(out);
  bool added = false;
  TARVIX_RETURN_IF_ERROR(walk(document, c, added));
  return out;
}

}  // namespace tarvix::inputdecode
