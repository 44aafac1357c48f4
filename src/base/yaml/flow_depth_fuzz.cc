// The scan before the YAML reader and the reader agree on how deep flow
// collections nest: every text the scan passes, the reader reads no deeper
// than the limit (however far it gets before a fault of the text), and every
// text the reader reads whole within the limit, whose brackets are no more
// than the limit, the scan passes. A small limit lets short inputs reach it.
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/yaml/flow_depth.h"
#include "base/yaml/lexical.h"
#include "base/yaml/reader_text.h"
#include "testing/fuzz/check.h"

namespace {

constexpr int kLimit = 4;

// The deepest nesting of flow collections the reader's events show, by
// their brackets: a mapping of one pair inside a flow sequence ("[a: b]",
// "[? a]", or one the reader supposes at a "[" it has not seen closed) has
// none, and is told by the text at its place.
class FlowDepth : public YAML::EventHandler {
 public:
  // The reader counts positions after a byte order mark.
  explicit FlowDepth(std::string_view text) : text_(text), origin_(text.starts_with("\xEF\xBB\xBF") ? 3 : 0) {}

  int deepest = 0;
  std::optional<size_t> documentStart;

  void OnDocumentStart(const YAML::Mark& mark) override { documentStart = static_cast<size_t>(mark.pos); }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value style) override {
    Open(mark, style == YAML::EmitterStyle::Flow);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override {
    Open(mark, style == YAML::EmitterStyle::Flow && Braced(mark, tag != "?" && !tag.empty(), anchor != 0));
  }
  void OnMapEnd() override { Close(); }

 private:
  // Whether a brace opens the node at mark, past the tag and the anchor it
  // has: a "!" or "&" it has not is no property of its own but its key's
  // text (the pair "!: {a}" in a flow sequence is no braced mapping).
  bool Braced(const YAML::Mark& mark, bool tagged, bool anchored) const {
    size_t pos = static_cast<size_t>(std::max(mark.pos, 0)) + origin_;
    while (pos < text_.size()) {
      const char c = text_[pos];
      if ((c == '!' && tagged) || (c == '&' && anchored)) {
        (c == '!' ? tagged : anchored) = false;
        pos = std::max(tarvix::yamldoc::PropertyEnd(text_, pos), pos + 1);
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos;
      } else {
        break;
      }
    }
    return pos < text_.size() && text_[pos] == '{';
  }
  void Open(const YAML::Mark& mark, bool bracket) {
    // A mapping of one pair whose key is a mapping in braces starts at the
    // same brace as its key: the brace is the key's.
    if (bracket && !brackets_.empty() && brackets_.back() && lastPos_ == mark.pos) {
      brackets_.back() = false;
      --depth_;
    }
    lastPos_ = mark.pos;
    brackets_.push_back(bracket);
    depth_ += bracket ? 1 : 0;
    deepest = std::max(deepest, depth_);
  }
  void Close() {
    if (brackets_.empty()) return;
    depth_ -= brackets_.back() ? 1 : 0;
    brackets_.pop_back();
  }

  std::string_view text_;
  size_t origin_;
  std::vector<bool> brackets_;
  int depth_ = 0;
  int lastPos_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  const std::string text(fuzz::AsText(data, size));
  // The scan runs on text the reader takes: UTF-8 without NUL bytes.
  if (tarvix::yamldoc::CheckDocumentText(text)) return 0;
  const bool scanPasses = !yamldoc::CheckFlowDepth(text, kLimit);
  FlowDepth depth(text);
  bool whole = true;
  try {
    std::istringstream in{text};
    YAML::Parser parser(in);
    for (std::optional<size_t> previous; parser.HandleNextDocument(depth); previous = depth.documentStart) {
      // A reader stuck at text it cannot pass starts every document there.
      if (previous && previous == depth.documentStart) {
        whole = false;
        break;
      }
    }
  } catch (const YAML::Exception&) {
    whole = false;
  }
  if (scanPasses) fuzz::Check(depth.deepest <= kLimit, "the scan passed flows nested deeper than the limit");
  // The scan errs towards refusing: the brackets of block scalars' text
  // count, so a text it may refuse while the reader reads it is one with
  // more of them than the limit.
  const auto opening = std::count(text.begin(), text.end(), '[') + std::count(text.begin(), text.end(), '{');
  if (whole && depth.deepest <= kLimit && opening <= kLimit) {
    fuzz::Check(scanPasses, "the scan refused a text the reader reads within the limit");
  }
  return 0;
}
