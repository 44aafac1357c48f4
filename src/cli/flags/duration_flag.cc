/*
 * Turns duration text into a protocol-buffer duration and back by way of nanoseconds; the message
 * exists only after a successful Set.
 */
#include "cli/flags/duration_flag.h"

#include <google/protobuf/duration.pb.h>

#include <chrono>

#include "base/text/duration.h"

namespace tarvix::flags {

// Both are defined here because the unique_ptr needs the complete Duration to delete it, and the
// header only declares that class.
DurationFlag::DurationFlag() = default;
DurationFlag::~DurationFlag() = default;

std::string DurationFlag::String() const {
  if (!value) return "";
  return text::FormatDuration(std::chrono::seconds(value->seconds()) + std::chrono::nanoseconds(value->nanos()));
}

Error DurationFlag::Set(std::string_view text) {
  auto d = text::ParseDuration(text);
  if (!d.ok()) return d.error();
  const int64_t count = d->count();
  // Both parts carry the sign of the duration (C++ division truncates toward zero).
  auto parsed = std::make_unique<google::protobuf::Duration>();
  // For -1.5s the count is -1500000000, which gives -1 seconds and -500000000 nanos.
  parsed->set_seconds(count / 1'000'000'000);
  parsed->set_nanos(static_cast<int32_t>(count % 1'000'000'000));
  value = std::move(parsed);
  return nullptr;
}

}  // namespace tarvix::flags
