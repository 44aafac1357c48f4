#include "cli/flags/timestamp_flag.h"

#include <google/protobuf/timestamp.pb.h>

#include <chrono>

#include "base/text/rfc3339.h"

namespace tarvix::flags {

TimestampFlag::TimestampFlag() = default;
TimestampFlag::~TimestampFlag() = default;

std::string TimestampFlag::String() const {
  if (!value) return "";
  const text::TimePoint t{std::chrono::seconds(value->seconds()) + std::chrono::nanoseconds(value->nanos())};
  return text::FormatRFC3339Nano(t);
}

Error TimestampFlag::Set(std::string_view text) {
  auto t = text::ParseRFC3339(text);
  if (!t.ok()) return t.error();
  const int64_t count = t->time_since_epoch().count();
  // Nanoseconds stay within 0..999999999 before the epoch too.
  int64_t seconds = count / 1'000'000'000;
  int64_t nanos = count % 1'000'000'000;
  if (nanos < 0) {
    nanos += 1'000'000'000;
    seconds -= 1;
  }
  auto parsed = std::make_unique<google::protobuf::Timestamp>();
  parsed->set_seconds(seconds);
  parsed->set_nanos(static_cast<int32_t>(nanos));
  value = std::move(parsed);
  return nullptr;
}

}  // namespace tarvix::flags
