// The scan before the YAML reader and the reader agree on how deep flow
// collections nest: every text the scan passes, the reader reads no deeper
// than the limit (however far it gets before a fault of the text), and every
// text the reader reads whole within the limit, the scan passes. A small
// limit lets short inputs reach it.
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/yaml/flow_depth.h"
#include "testing/fuzz/check.h"

namespace {

constexpr int kLimit = 4;

// The deepest nesting of flow collections the reader's events show, by
// their brackets: a mapping of one pair inside a flow sequence ("[a: b]",
// or one the reader supposes at a "[" it has not seen closed) starts where
// its key does, and has none.
class FlowDepth : public YAML::EventHandler {
 public:
  int deepest = 0;
  std::optional<size_t> documentStart;

  void OnDocumentStart(const YAML::Mark& mark) override { documentStart = static_cast<size_t>(mark.pos); }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { Event(mark.pos); }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { Event(mark.pos); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t, const std::string&) override {
    Event(mark.pos);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value style) override {
    Open(mark, style, false);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                  YAML::EmitterStyle::value style) override {
    Open(mark, style, true);
  }
  void OnMapEnd() override { Close(); }

 private:
  // The next event tells whether a flow mapping just opened had a brace.
  void Event(int pos) {
    if (!pending_) return;
    if (pendingPos_ == pos) {
      flows_[*pending_] = false;
      --depth_;
    }
    pending_.reset();
    deepest = std::max(deepest, depth_);
  }
  void Open(const YAML::Mark& mark, YAML::EmitterStyle::value style, bool map) {
    Event(mark.pos);
    const bool flow = style == YAML::EmitterStyle::Flow;
    flows_.push_back(flow);
    depth_ += flow ? 1 : 0;
    if (flow && map) {
      pending_ = flows_.size() - 1;
      pendingPos_ = mark.pos;
    } else {
      deepest = std::max(deepest, depth_);
    }
  }
  void Close() {
    Event(-1);
    if (flows_.empty()) return;
    depth_ -= flows_.back() ? 1 : 0;
    flows_.pop_back();
  }

  std::vector<bool> flows_;
  int depth_ = 0;
  std::optional<size_t> pending_;
  int pendingPos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  const std::string text(fuzz::AsText(data, size));
  // The scan runs on text the reader takes: UTF-8 without NUL bytes.
  if (text.find('\0') != std::string::npos) return 0;
  const bool scanPasses = !yamldoc::CheckFlowDepth(text, kLimit);
  FlowDepth depth;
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
  if (whole && depth.deepest <= kLimit) {
    fuzz::Check(scanPasses, "the scan refused a text the reader reads within the limit");
  }
  return 0;
}
