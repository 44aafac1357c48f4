// RFC 3339 timestamps, as flags, files and servers give them: whatever reads
// must print (in UTC and at other offsets) to a text that reads back to the
// same instant.
#include <string>

#include "base/text/rfc3339.h"
#include "testing/fuzz/check.h"

namespace {

using namespace tarvix;

bool sameInstant(const text::Instant& a, const text::Instant& b) {
  return a.seconds == b.seconds && a.nanos == b.nanos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  if (auto t = text::ParseRFC3339(input); t.ok()) {
    const std::string printed = text::FormatRFC3339Nano(*t);
    auto again = text::ParseRFC3339(printed);
    fuzz::Check(again.ok() && *again == *t, "the printed time " + printed + " does not read back");
  }
  auto instant = text::ParseRFC3339Instant(input);
  if (!instant.ok()) return 0;
  fuzz::Check(instant->nanos >= 0 && instant->nanos <= 999'999'999, "nanoseconds out of range");
  // The offsets are those a zone can have, the widest included; a year
  // beyond 0001-9999 at the offset has no RFC 3339 form.
  for (int offset : {0, 5 * 3600 + 1800, -12 * 3600, 14 * 3600}) {
    const int year = text::ToCivil(*instant, offset).year;
    if (year < 1 || year > 9999) continue;
    const text::TimeLayout layout{offset, text::Fraction::kTrimmed, false};
    const std::string printed = text::FormatTime(*instant, layout);
    auto again = text::ParseRFC3339Instant(printed);
    fuzz::Check(again.ok() && sameInstant(*again, *instant), "the printed instant " + printed + " does not read back");
  }
  return 0;
}
