// The scan before the YAML reader and the reader agree on how deep flow
// collections nest: every text the scan passes, the reader reads no deeper
// than the limit (however far it gets before a fault of the text), and every
// text the reader reads whole within the limit, whose brackets are no more
// than the limit, the scan passes. A small limit lets short inputs reach it.
#include <algorithm>
#include <string>

#include "base/yaml/flow_depth.h"
#include "base/yaml/reader_text.h"
#include "testing/fuzz/check.h"

namespace {

constexpr int kLimit = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  const std::string text(fuzz::AsText(data, size));
  // The scan runs on text the reader takes: UTF-8 without NUL bytes.
  if (tarvix::yamldoc::CheckDocumentText(text)) return 0;
  const bool scanPasses = !yamldoc::CheckFlowDepth(text, kLimit);
  const yamldoc::ReaderFlowDepth reader = yamldoc::ReadFlowDepth(text, kLimit);
  if (scanPasses) fuzz::Check(reader.deepest <= kLimit, "the scan passed flows nested deeper than the limit");
  // The scan errs towards refusing: where it cannot tell where a scalar
  // ends it ends it early, and takes the brackets after for flows; where it
  // cannot tell a scalar's text from flows the reader reads the text behind
  // the gate. So a text it may refuse while the reader reads it is one with
  // more brackets than the limit.
  const auto opening = std::count(text.begin(), text.end(), '[') + std::count(text.begin(), text.end(), '{');
  if (reader.whole && reader.deepest <= kLimit && opening <= kLimit) {
    fuzz::Check(scanPasses, "the scan refused a text the reader reads within the limit");
  }
  return 0;
}
