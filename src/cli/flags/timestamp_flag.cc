#include "cli/flags/timestamp_flag.h"

#include <google/protobuf/timestamp.pb.h>

#include "base/text/rfc3339.h"

namespace tarvix::flags {

TimestampFlag::TimestampFlag() = default;
TimestampFlag::~TimestampFlag() = default;

std::string TimestampFlag::String() const {
  if (!value) return "";
  return text::FormatRFC3339Nano(text::Instant{value->seconds(), value->nanos()});
}

Error TimestampFlag::Set(std::string_view text) {
  auto t = text::ParseRFC3339Instant(text);
  // The parser names the form by its layout, which means nothing to someone
  // who has not seen it: an example says what to type. A field out of range
  // keeps the parser's words, which name it.
  if (!t.ok() && errors::Is(t.error(), text::ErrNotInLayout())) {
    return errors::WithMessage(t.error(), "not an RFC 3339 time, such as 2025-12-21T20:00:00Z or "
                                          "2025-12-21T21:00:00.5+01:00");
  }
  if (!t.ok()) return t.error();
  auto parsed = std::make_unique<google::protobuf::Timestamp>();
  parsed->set_seconds(t->seconds);
  parsed->set_nanos(t->nanos);
  value = std::move(parsed);
  return nullptr;
}

}  // namespace tarvix::flags
