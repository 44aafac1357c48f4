/*
 * Turns a Loki query response into one list of log entries sorted by time, and renders entries and
 * level marks for output. ParseLogEntries flattens the streams: a stream's labels and level are
 * worked out once and copied to its entries, which carry them on into their JSON form. A failure
 * is returned as an Error in place of a partial result.
 */
#include "o11y/logssdk/entries.h"

#include <algorithm>
#include <limits>

namespace tarvix::logssdk {
namespace {

bool knownLevel(const std::string& s) {
  static const char* const kLevels[] = {"info", "warn", "debug", "error", "fatal", "trace"};
  for (const char* l : kLevels) {
    if (s == l) return true;
  }
  return false;
}

}  // namespace

// A level outside the six keeps the initial code. Without color the mark is one blank, as wide as
// the colored one.
std::string Level::Mark(bool color) const {
  if (!color) return " ";
  std::string code = "48;2;128;128;128";
  if (*this == "info") code = "42";
  if (*this == "warn") code = "43";
  if (*this == "debug") code = "44";
  if (*this == "error") code = "41";
  if (*this == "fatal") code = "101";
  if (*this == "trace") code = "46";
  return "\x1b[" + code + "m \x1b[0m";
}

JSONEntry Entry::JSON() const {
  JSONEntry out;
  out.timestamp = tz::FormatRFC3339Nano(Time, Zone);
  out.message = Message;
  out.level = Level;
  if (Labels) out.labels = *Labels;
  return out;
}

std::string UnexpectedResultTypeError::Message() const { return "expected streams result, got " + Type; }

bool IsForward(const std::string& direction) { return direction == "forward" || direction == "FORWARD"; }

Result<LogResult> ParseLogEntries(const std::string& direction, const std::optional<tz::Zone>& zone,
                                  const lokiapi::QueryResponseData& data) {
  if (!data.IsStreamsResult()) {
    return Error(std::make_shared<UnexpectedResultTypeError>(data.Type));
  }
  const tz::Zone in = zone.value_or(tz::Zone::UTC());
  LogResult out;
  // Makes the first entry set both bounds, since the default timestamps are no usable start for
  // comparing. Without entries they stay untouched.
  bool first = true;
  const auto& streams = data.StreamsResult.Result;
  if (streams) {
    for (const lokiapi::Stream& stream : *streams) {
      Level level("unknown");
      std::optional<std::map<std::string, std::string>> labels;
      if (stream.Stream.Set) {
        labels.emplace(stream.Stream.Value.begin(), stream.Stream.Value.end());
        if (auto it = labels->find("level"); it != labels->end()) {
          // A value outside the known ones, such as "notice", leaves the level at "unknown".
          if (knownLevel(it->second)) level = Level(it->second);
          labels->erase(it);
        }
      }
      if (!stream.Values) continue;
      for (const lokiapi::LogEntry& value : *stream.Values) {
        // A larger value would turn negative in the signed cast below.
        if (value.T > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
          return errors::New("timestamp " + std::to_string(value.T) + " exceeds max safe value");
        }
        Entry e;
        e.Time = TimePoint(std::chrono::nanoseconds(static_cast<int64_t>(value.T)));
        e.Zone = in;
        e.Message = value.V;
        e.Labels = labels;
        e.Level = level;
        if (first || e.Time < out.OldestTimestamp) out.OldestTimestamp = e.Time;
        if (first || e.Time > out.NewestTimestamp) out.NewestTimestamp = e.Time;
        first = false;
        out.Entries.push_back(std::move(e));
      }
    }
  }
  const bool forward = IsForward(direction);
  // Entries of equal time keep the order of the response. A direction that IsForward does not
  // accept, "Forward" included, gives newest first.
  std::stable_sort(out.Entries.begin(), out.Entries.end(),
                   [forward](const Entry& a, const Entry& b) { return forward ? a.Time < b.Time : a.Time > b.Time; });
  return out;
}

}  // namespace tarvix::logssdk
