#include "sdk/proto/fieldmask/mask/document.h"

#include <yaml-cpp/yaml.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/jsontext/parse.h"
#include "base/yaml/document.h"
#include "base/yaml/reader_text.h"

namespace tarvix::mask {
namespace {

// Collects leaf paths into a mask. A path of kMaxDepth keys already fails
// the merge, so the walk goes no deeper than that.
class LeafCollector {
 public:
  explicit LeafCollector(MaskPtr mask) : mask_(std::move(mask)) {}

  Error Leaf() {
    MaskPtr chain = FieldPath(path_).ToMask();
    if (Error err = mask_->Merge(chain.get())) return errors::Wrap(err, "merge mask and field path");
    return nullptr;
  }
  bool TooDeep() const { return path_.size() >= static_cast<size_t>(kMaxDepth); }
  void Push(std::string key) { path_.push_back(std::move(key)); }
  void Pop() { path_.pop_back(); }

 private:
  MaskPtr mask_;
  std::vector<FieldKey> path_;
};

// Returns the error, and in `added` whether the value gave any path.
Error walkJSON(const nlohmann::json& v, LeafCollector& c, bool& added) {
  if (c.TooDeep() || !(v.is_object() || v.is_array())) {
    added = true;
    return c.Leaf();
  }
  added = false;
  size_t index = 0;
  for (auto it = v.begin(); it != v.end(); ++it, ++index) {
    c.Push(v.is_object() ? it.key() : std::to_string(index));
    bool sub = false;
    Error err = walkJSON(*it, c, sub);
    if (!err && !sub && v.is_array()) {
      // An empty element still occupies its index.
      sub = true;
      err = c.Leaf();
    }
    c.Pop();
    if (err) return err;
    added = added || sub;
  }
  return nullptr;
}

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

// Whether a mapping key reads as text: quoted and block scalars and !!str are
// text; plain scalars are unless they read as null, a bool or a number.
bool isTextKey(const YAML::Node& key) {
  if (!key.IsScalar()) return false;
  const std::string& tag = key.Tag();
  if (tag == "!" || tag == "tag:yaml.org,2002:str") return true;
  if (tag == "tag:yaml.org,2002:null" || tag == "tag:yaml.org,2002:bool" || tag == "tag:yaml.org,2002:int" ||
      tag == "tag:yaml.org,2002:float") {
    return false;
  }
  if (tag != "?") return true;
  return !isNonTextPlain(key.Scalar());
}

class YAMLWalker {
 public:
  YAMLWalker(LeafCollector& c, size_t budget) : c_(c), budget_(budget) {}

  Error Walk(const YAML::Node& v, bool& added) {
    // Aliases let a short document describe an exponentially large tree.
    if (budget_ == 0) return errors::New("yaml unmarshal: document contains excessive aliasing");
    --budget_;
    // The keys a merge key ("<<: *base") brings are the mapping's, as the
    // request reader takes them.
    std::vector<std::pair<YAML::Node, YAML::Node>> entries;
    if (v.IsMap()) {
      auto merged = yamldoc::MergedEntries(v);
      if (!merged.ok()) return errors::Wrap(merged.error(), "yaml unmarshal");
      entries = std::move(*merged);
    }
    const bool object =
        v.IsMap() && std::all_of(entries.begin(), entries.end(), [](const auto& kv) { return isTextKey(kv.first); });
    if (c_.TooDeep() || !(object || v.IsSequence())) {
      added = true;
      return c_.Leaf();
    }
    added = false;
    if (object) {
      for (const auto& [key, value] : entries) {
        c_.Push(key.Scalar());
        bool sub = false;
        Error err = Walk(value, sub);
        c_.Pop();
        if (err) return err;
        added = added || sub;
      }
      return nullptr;
    }
    size_t index = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++index) {
      c_.Push(std::to_string(index));
      bool sub = false;
      Error err = Walk(*it, sub);
      if (!err && !sub) {
        sub = true;
        err = c_.Leaf();
      }
      c_.Pop();
      if (err) return err;
      added = added || sub;
    }
    return nullptr;
  }

 private:
  LeafCollector& c_;
  size_t budget_;
};

}  // namespace

Result<MaskPtr> ParseJSON(std::string_view data) {
  // The walk below bounds the depth itself, and names the path where it
  // stops.
  auto parsed = jsontext::Parse(data, jsontext::ParseOptions{.maxDepth = std::numeric_limits<int>::max()});
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "json unmarshal");
  const nlohmann::json& doc = *parsed;
  MaskPtr mask = New();
  LeafCollector c(mask);
  bool added = false;
  TARVIX_RETURN_IF_ERROR(walkJSON(doc, c, added));
  return mask;
}

Result<MaskPtr> ParseYAML(std::string_view data) {
  auto readable = yamldoc::ReaderText(data);
  if (!readable.ok()) return errors::Wrap(readable.error(), "yaml unmarshal");
  YAML::Node doc;
  try {
    doc = YAML::Load(*readable);
  } catch (const YAML::Exception& e) {
    return errors::Wrap(errors::New(e.what()), "yaml unmarshal");
  }
  MaskPtr mask = New();
  LeafCollector c(mask);
  bool added = false;
  YAMLWalker walker(c, 100000 + 64 * data.size());
  TARVIX_RETURN_IF_ERROR(walker.Walk(doc, added));
  return mask;
}

}  // namespace tarvix::mask
