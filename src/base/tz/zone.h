// Time zones as the log commands show times in them: UTC, the machine's
// local zone (the TZ rules of the C library) or a fixed offset written in a
// timestamp. A zone turns an instant into a wall-clock reading and a
// wall-clock reading back into an instant.
#pragma once

#include <string>

#include "base/text/rfc3339.h"

namespace tarvix::tz {

using text::TimePoint;

class Zone {
 public:
  enum class Kind { kUTC, kLocal, kFixed };

  // UTC by default.
  Zone() = default;
  static Zone UTC() { return Zone(Kind::kUTC, 0); }
  static Zone Local() { return Zone(Kind::kLocal, 0); }
  // A zone of its own offset (seconds east of UTC), without a name.
  static Zone Fixed(int offsetSeconds) { return Zone(Kind::kFixed, offsetSeconds); }

  Kind kind() const { return kind_; }
  // Seconds east of UTC at t.
  int OffsetAt(TimePoint t) const;
  // "UTC", the local zone's abbreviation at t ("EST"), or "" for a fixed
  // offset.
  std::string NameAt(TimePoint t) const;

  // The instant of a wall-clock reading in this zone. Fields out of range
  // carry over (day 32 is the first of the next month). A local reading that
  // a clock change skips resolves to an instant near it that reads
  // differently; one that it repeats, to its first occurrence.
  TimePoint FromCivil(int year, int month, int day, int hour, int minute, int second, int nanosecond) const;

  friend bool operator==(const Zone&, const Zone&) = default;

 private:
  Zone(Kind kind, int offset) : kind_(kind), offset_(offset) {}

  Kind kind_ = Kind::kUTC;
  int offset_ = 0;
};

// An instant and the zone it is shown in.
struct ZonedTime {
  TimePoint time;
  Zone zone;
};

// The wall-clock reading of t in the zone.
text::CivilTime CivilIn(TimePoint t, const Zone& zone);

// "2006-01-02T15:04:05.999999999Z07:00": up to nine fraction digits
// (trailing zeros and a zero fraction left out), "Z" for a zero offset.
std::string FormatRFC3339Nano(TimePoint t, const Zone& zone);
// "2006-01-02T15:04:05Z07:00".
std::string FormatRFC3339(TimePoint t, const Zone& zone);
// "2006-01-02 15:04:05.000": milliseconds, truncated; no zone.
std::string FormatShort(TimePoint t, const Zone& zone);
// "2006-01-02 15:04:05.999999999 -0700 MST": the fraction trimmed, the
// numeric offset, then the zone's name, or the numeric offset again for a
// zone without one.
std::string FormatDefault(TimePoint t, const Zone& zone);

}  // namespace tarvix::tz
