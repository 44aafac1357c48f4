#include "base/tz/zone.h"

#include <fmt/format.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace tarvix::tz {
namespace {

int64_t unixSeconds(TimePoint t) { return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count(); }

TimePoint fromSeconds(int64_t secs, int64_t nanos) {
  return TimePoint(std::chrono::seconds(secs) + std::chrono::nanoseconds(nanos));
}

// The local zone's offset at a Unix second.
int localOffset(int64_t secs) {
  const time_t t = static_cast<time_t>(secs);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int>(local.tm_gmtoff);
}

// "+hhmm" / "-hhmm".
std::string numericOffset(int offsetSeconds) {
  const int minutes = offsetSeconds / 60;
  return fmt::format("{}{:02}{:02}", minutes < 0 ? '-' : '+', std::abs(minutes) / 60, std::abs(minutes) % 60);
}

// The RFC 3339 text without its zone, with a blank for the "T".
std::string wallClock(TimePoint t, int offset, text::Fraction fraction) {
  std::string out = text::FormatTime(t, {offset, fraction, true});
  const size_t zone = out.find_first_of("Z+-", 19);
  out.resize(zone);
  out[10] = ' ';
  return out;
}

}  // namespace

int Zone::OffsetAt(TimePoint t) const {
  switch (kind_) {
    case Kind::kUTC:
      return 0;
    case Kind::kFixed:
      return offset_;
    case Kind::kLocal:
      return localOffset(unixSeconds(t));
  }
  return 0;
}

std::string Zone::NameAt(TimePoint t) const {
  switch (kind_) {
    case Kind::kUTC:
      return "UTC";
    case Kind::kFixed:
      return "";
    case Kind::kLocal: {
      const time_t secs = static_cast<time_t>(unixSeconds(t));
      struct tm local {};
      if (localtime_r(&secs, &local) == nullptr || local.tm_zone == nullptr) return "";
      return local.tm_zone;
    }
  }
  return "";
}

TimePoint Zone::FromCivil(int year, int month, int day, int hour, int minute, int second, int nanosecond) const {
  struct tm civil {};
  civil.tm_year = year - 1900;
  civil.tm_mon = month - 1;
  civil.tm_mday = day;
  civil.tm_hour = hour;
  civil.tm_min = minute;
  civil.tm_sec = second;
  // The reading as if it were UTC; timegm carries fields that are out of range.
  const int64_t asUTC = static_cast<int64_t>(timegm(&civil));
  int64_t secs = asUTC;
  switch (kind_) {
    case Kind::kUTC:
      break;
    case Kind::kFixed:
      secs -= offset_;
      break;
    case Kind::kLocal: {
      // The offset at the reading taken as UTC is right unless a clock change
      // lies between that instant and the true one; the offset at the
      // instant it gives then is the one to use.
      const int guess = localOffset(asUTC);
      secs -= guess == 0 ? 0 : localOffset(asUTC - guess);
      break;
    }
  }
  return fromSeconds(secs, nanosecond);
}

text::CivilTime CivilIn(TimePoint t, const Zone& zone) { return text::ToCivil(t, zone.OffsetAt(t)); }

std::string FormatRFC3339Nano(TimePoint t, const Zone& zone) {
  return text::FormatTime(t, {zone.OffsetAt(t), text::Fraction::kTrimmed, true});
}

std::string FormatRFC3339(TimePoint t, const Zone& zone) {
  return text::FormatTime(t, {zone.OffsetAt(t), text::Fraction::kNone, true});
}

std::string FormatShort(TimePoint t, const Zone& zone) {
  return wallClock(t, zone.OffsetAt(t), text::Fraction::kMillis);
}

std::string FormatDefault(TimePoint t, const Zone& zone) {
  const int offset = zone.OffsetAt(t);
  std::string out = wallClock(t, offset, text::Fraction::kTrimmed);
  out += ' ' + numericOffset(offset) + ' ';
  std::string name = zone.NameAt(t);
  out += name.empty() ? numericOffset(offset) : name;
  return out;
}

}  // namespace tarvix::tz
