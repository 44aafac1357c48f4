/*
 * Holds a protobuf timestamp that stays absent until a text parses, and converts it with the RFC
 * 3339 helpers.
 */
#include "cli/flags/timestamp_flag.h"

#include <google/protobuf/timestamp.pb.h>

#include "base/text/rfc3339.h"

namespace tarvix::flags {

// Defined here because destroying the unique_ptr needs the complete Timestamp type, which the
// header only forward-declares.
TimestampFlag::TimestampFlag() = default;
TimestampFlag::~TimestampFlag() = default;

std::string TimestampFlag::String() const {
  if (!value) return "";
  return text::FormatRFC3339Nano(text::Instant{value->seconds(), value->nanos()});
}

Error TimestampFlag::Set(std::string_view text) {
  auto t = text::ParseRFC3339Instant(text);
  if (!t.ok()) return t.error();
  auto parsed = std::make_unique<google::protobuf::Timestamp>();
  parsed->set_seconds(t->seconds);
  parsed->set_nanos(t->nanos);
  value = std::move(parsed);
  return nullptr;
}

}  // namespace tarvix::flags
