// Durations in unit notation, as flags and files give them: whatever reads
// must print to a text that reads back to the same duration.
#include <string>

#include "base/text/duration.h"
#include "testing/fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  auto d = text::ParseDuration(fuzz::AsText(data, size));
  if (!d.ok()) return 0;
  const std::string printed = text::FormatDuration(*d);
  auto again = text::ParseDuration(printed);
  fuzz::Check(again.ok() && *again == *d, "the printed duration " + printed + " does not read back");
  return 0;
}
