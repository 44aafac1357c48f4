// Log entries as the log commands handle them: a streams result of the log
// API flattened into one sorted list with a normalised level, and the forms
// in which the commands print an entry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/tz/zone.h"
#include "o11y/lokiapi/query_types.h"

namespace tarvix::logssdk {

using text::TimePoint;

// "info", "warn", "debug", "error", "fatal", "trace" or "unknown".
struct Level : std::string {
  using std::string::string;
  Level() = default;
  Level(std::string s) : std::string(std::move(s)) {}

  // One blank on a background of the level's colour (info green, warn
  // yellow, debug blue, error red, fatal bright red, trace cyan, anything
  // else grey); a plain blank without colour.
  std::string Mark(bool color) const;
};

// The printed form of an entry: keys timestamp, message, level and, when
// there are any, labels.
struct JSONEntry {
  std::string timestamp;
  std::string message;
  Level level;
  std::map<std::string, std::string> labels;
};

struct Entry {
  TimePoint Time;
  tz::Zone Zone;  // the zone the time is shown in
  std::string Message;
  // The stream's labels without "level"; absent when the stream had none.
  std::optional<std::map<std::string, std::string>> Labels;
  logssdk::Level Level;

  // The time as RFC 3339 with up to nine fraction digits, in the entry's
  // zone.
  JSONEntry JSON() const;
};

struct LogResult {
  std::vector<Entry> Entries;  // sorted in the reading direction
  // The earliest and the latest entry time of the page; the epoch when the
  // page is empty.
  TimePoint OldestTimestamp;
  TimePoint NewestTimestamp;
};

// A query answered with something other than log streams.
class UnexpectedResultTypeError : public errors::ErrorImpl {
 public:
  explicit UnexpectedResultTypeError(lokiapi::QueryResponseDataType type) : Type(std::move(type)) {}
  // "expected streams result, got %s"
  std::string Message() const override;

  const lokiapi::QueryResponseDataType Type;
};

// "forward" and "FORWARD" read oldest first; every other text newest first.
bool IsForward(const std::string& direction);

// The entries of a streams result, in zone (UTC when none), sorted stably by
// time in the direction. Fails with an UnexpectedResultTypeError for another
// result type and with "timestamp %d exceeds max safe value" for an entry
// time of 2^63 ns or more.
Result<LogResult> ParseLogEntries(const std::string& direction, const std::optional<tz::Zone>& zone,
                                  const lokiapi::QueryResponseData& data);

}  // namespace tarvix::logssdk
