#include "cli/input/decode/doc_mask.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/input/decode/doc_node.h"

namespace tarvix::inputdecode {
namespace {

bool allOf(std::string_view s, std::string_view chars) {
  return !s.empty() && s.find_first_not_of(chars) == std::string_view::npos;
}

// Whether a plain scalar reads as null, a bool, an integer or a float.
bool isNonTextPlain(std::string_view s) {
  static const std::string_view words[] = {"",     "~",     "null", "Null",  "NULL",  "true",  "True",  "TRUE",
                                           "false", "False", "FALSE", ".nan", ".NaN", ".NAN"};
  for (std::string_view w : words) {
    if (s == w) return true;
  }
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  if (s == ".inf" || s == ".Inf" || s == ".INF") return true;
  constexpr std::string_view digits = "0123456789";
  if (s.size() > 2 && s[0] == '0') {
    std::string_view rest = s.substr(2);
    if (s[1] == 'x') return allOf(rest, "0123456789abcdefABCDEF_");
    if (s[1] == 'o') return allOf(rest, "01234567_");
    if (s[1] == 'b') return allOf(rest, "01_");
  }
  if (!s.empty() && s[0] != '_' && allOf(s, "0123456789_")) return true;
  // [0-9]+(\.[0-9]*)? or \.[0-9]+, then an optional exponent.
  size_t exp = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, exp);
  if (exp != std::string_view::npos) {
    std::string_view e = s.substr(exp + 1);
    if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
    if (!allOf(e, digits)) return false;
  }
  size_t dot = mantissa.find('.');
  if (dot == std::string_view::npos) return allOf(mantissa, digits);
  std::string_view whole = mantissa.substr(0, dot);
  std::string_view frac = mantissa.substr(dot + 1);
  if (whole.empty()) return allOf(frac, digits);
  return allOf(whole, digits) && (frac.empty() || allOf(frac, digits));
}

// Quoted and tagged scalars are text (JSON keys always are); plain ones
// unless they read as null, a bool or a number.
bool isTextKey(const DocNode& key) {
  if (key.kind != DocNode::Kind::kScalar) return false;
  return key.quoted || !isNonTextPlain(key.text);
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
