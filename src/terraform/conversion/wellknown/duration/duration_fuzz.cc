// Durations with day units (the log commands' --since and --until): a
// duration that reads has its two parts in range and of one sign.
#include "terraform/conversion/wellknown/duration/duration.h"
#include "testing/fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  auto d = duration::ParseDuration(fuzz::AsText(data, size));
  if (!d.ok()) return 0;
  const int64_t seconds = d->seconds();
  const int32_t nanos = d->nanos();
  fuzz::Check(nanos > -1'000'000'000 && nanos < 1'000'000'000, "nanoseconds out of range");
  fuzz::Check((seconds >= 0 && nanos >= 0) || (seconds <= 0 && nanos <= 0), "the parts differ in sign");
  return 0;
}
