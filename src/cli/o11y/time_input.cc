/*
 * Turns the text of a time flag into an instant and the zone to show it in, and checks project
 * IDs. ParseTimeWithLocationAt settles the empty text and "now" first, then tries the timestamp
 * forms through ReadTimestampAs, and takes what is left as a duration before now. Each attempt
 * scans the text from its start with a fresh Scanner, so a failed form leaves nothing behind for
 * the next. A text that fails all of these becomes an invalid-argument error.
 */
#include "cli/o11y/time_input.h"

#include <fmt/format.h>

#include <chrono>
#include <limits>

#include "cli/errors/kinds.h"
#include "sdk/tvid/tvid.h"
#include "terraform/conversion/wellknown/duration/duration.h"

namespace tarvix::o11y {
namespace {

// A reading of one of the accepted timestamp forms.
struct Reading {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanosecond = 0;
  bool hasOffset = false;  // RFC 3339: "Z" or a numeric offset follows
  int offsetSeconds = 0;
  bool zulu = false;
};

// Reads from the front of a view whose text the caller keeps alive. literal and number take
// characters off on success and leave the text untouched on failure, which lets read look for Z
// and then for a sign at the same place.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  bool done() const { return s_.empty(); }
  bool literal(char c) {
    if (s_.empty() || s_.front() != c) return false;
    s_.remove_prefix(1);
    return true;
  }
  // Exactly n digits.
  bool number(size_t n, int& out) {
    if (s_.size() < n) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
      if (s_[i] < '0' || s_[i] > '9') return false;
      v = v * 10 + (s_[i] - '0');
    }
    out = v;
    s_.remove_prefix(n);
    return true;
  }
  // "." or "," and one or more digits, of which the first nine count.
  void fraction(int& nanos) {
    // A point without a digit after it stays in the text, so 10:00:00.Z fails later when read
    // looks for Z.
    if (s_.size() < 2 || (s_[0] != '.' && s_[0] != ',') || s_[1] < '0' || s_[1] > '9') return;
    s_.remove_prefix(1);
    int digits = 0, v = 0;
    while (!s_.empty() && s_.front() >= '0' && s_.front() <= '9') {
      if (digits < 9) {
        v = v * 10 + (s_.front() - '0');
        ++digits;
      }
      s_.remove_prefix(1);
    }
    // Pads to nanoseconds: .25 gives v = 25 after two digits, then seven more zeros make
    // 250000000.
    for (; digits < 9; ++digits) v *= 10;
    nanos = v;
  }

 private:
  std::string_view s_;
};

bool isLeap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int daysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

bool validDate(const Reading& r) {
  return r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= daysIn(r.month, r.year);
}
// Lower bounds need no test because number reads plain digits without a sign. A leap second
// written as 60 is refused.
bool validTime(const Reading& r) { return r.hour <= 23 && r.minute <= 59 && r.second <= 59; }

// The years that times in nanoseconds since 1970 (64 bits) hold whole, a day
// to spare on either side for an offset: 1677-09-21 to 2262-04-11.
constexpr int kFirstYear = 1678;
constexpr int kLastYear = 2261;

bool date(Scanner& s, Reading& r) {
  return s.number(4, r.year) && s.literal('-') && s.number(2, r.month) && s.literal('-') && s.number(2, r.day);
}

bool clock(Scanner& s, Reading& r) {
  if (!(s.number(2, r.hour) && s.literal(':') && s.number(2, r.minute) && s.literal(':') && s.number(2, r.second))) {
    return false;
  }
  s.fraction(r.nanosecond);
  return true;
}

using Form = TimestampForm;

// The whole text in one form, or nothing.
std::optional<Reading> read(std::string_view text, Form form) {
  Scanner s(text);
  Reading r;
  if (!date(s, r)) return std::nullopt;
  if (form == Form::kRFC3339) {
    if (!s.literal('T') || !clock(s, r)) return std::nullopt;
    r.hasOffset = true;
    if (s.literal('Z')) {
      r.zulu = true;
    } else {
      const bool minus = s.literal('-');
      if (!minus && !s.literal('+')) return std::nullopt;
      int hh = 0, mm = 0;
      if (!s.number(2, hh) || !s.literal(':') || !s.number(2, mm) || hh > 23 || mm > 59) return std::nullopt;
      r.offsetSeconds = (minus ? -1 : 1) * (hh * 3600 + mm * 60);
    }
  } else if (form == Form::kDateTime) {
    if (!s.literal(' ') || !clock(s, r)) return std::nullopt;
  }
  // done() rejects trailing text, so a date followed by a time does not pass as a bare date.
  if (!s.done() || !validDate(r) || !validTime(r)) return std::nullopt;
  if (r.year < kFirstYear || r.year > kLastYear) return std::nullopt;
  return r;
}

Error invalidTime(std::string_view text) {
  return clierrors::NewInvalidArgumentError(errors::New(fmt::format("invalid time format: {}", text)));
}

}  // namespace

std::string_view LayoutOf(TimestampForm form) {
  switch (form) {
    case Form::kRFC3339:
      return "2006-01-02T15:04:05Z07:00";
    case Form::kDateTime:
      return "2006-01-02 15:04:05";
    case Form::kDate:
      return "2006-01-02";
  }
  return "";
}

std::optional<tz::ZonedTime> ReadTimestampAs(std::string_view text, TimestampForm form, const tz::Zone& plain) {
  auto r = read(text, form);
  if (!r) return std::nullopt;
  if (!r->hasOffset) {
    return tz::ZonedTime{plain.FromCivil(r->year, r->month, r->day, r->hour, r->minute, r->second, r->nanosecond),
                         plain};
  }
  const tz::Zone written = r->zulu ? tz::Zone::UTC() : tz::Zone::Fixed(r->offsetSeconds);
  const TimePoint t = written.FromCivil(r->year, r->month, r->day, r->hour, r->minute, r->second, r->nanosecond);
  // The offset is compared at the instant itself because it changes with daylight time: in New
  // York -05:00 is local in January but stays a fixed zone in July. Z is kept as UTC even where
  // local time equals UTC.
  if (!r->zulu && tz::Zone::Local().OffsetAt(t) == r->offsetSeconds) return tz::ZonedTime{t, tz::Zone::Local()};
  return tz::ZonedTime{t, written};
}

Result<ParsedTime> ParseTimeWithLocationAt(std::string_view text, TimePoint now, TimePoint defaultTime, bool endOfDay) {
  if (text.empty()) return ParsedTime{defaultTime, std::nullopt};
  if (text == "now") return ParsedTime{now, std::nullopt};

  // RFC 3339 is listed twice among the accepted forms; both attempts read
  // the same texts, so one does.
  const tz::Zone local = tz::Zone::Local();
  for (Form form : kTimestampForms) {
    auto t = ReadTimestampAs(text, form, local);
    if (!t) continue;
    if (form == Form::kDate && endOfDay) {
      // The day's end is one nanosecond before the next local midnight, not 24 hours after its
      // start, since a day with a clock change can last 23 or 25 hours. The day number plus one
      // can run past the month, as in December 32, and this relies on FromCivil to carry it over.
      const text::CivilTime day = tz::CivilIn(t->time, local);
      const TimePoint next = local.FromCivil(day.year, day.month, day.day + 1, 0, 0, 0, 0);
      return ParsedTime{next - std::chrono::nanoseconds(1), local};
    }
    return ParsedTime{t->time, t->zone};
  }

  auto d = duration::ParseDuration(text);
  // Both parts are tested because a span under one second can carry its sign in nanos alone.
  if (!d.ok() || d->seconds() < 0 || d->nanos() < 0) return invalidTime(text);
  // A span beyond what an instant can move by counts as the largest one.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kNanos = 1'000'000'000;
  int64_t span = kMax;
  // Tests the range before multiplying, as signed overflow is undefined. The limit is 9223372036 s
  // and 854775807 ns; 106752d is 9223372800 s, so its span stays at kMax.
  if (d->seconds() < kMax / kNanos || (d->seconds() == kMax / kNanos && d->nanos() <= kMax % kNanos)) {
    span = d->seconds() * kNanos + d->nanos();
  }
  return ParsedTime{now - std::chrono::nanoseconds(span), std::nullopt};
}

Result<ParsedTime> ParseTimeWithLocation(std::string_view text, TimePoint defaultTime, bool endOfDay) {
  return ParseTimeWithLocationAt(text, TimePoint(std::chrono::system_clock::now()), defaultTime, endOfDay);
}

std::string TimestampAcceptedUsage() {
  return "\nAccepts a duration (7d, 2h, 30m, 10s, 100ms, 1d12h30m, now) of time before now or a timestamp in various "
         "formats: ('2006-01-02T15:04:05.999Z', '2006-01-02T15:04:05Z', '2006-01-02 15:04:05', '2006-01-02').\n";
}

Error ValidateProjectID(std::string_view id) {
  auto parsed = tvid::Parse(id);
  if (!parsed.ok()) {
    return clierrors::NewInvalidArgumentError(errors::Wrap(parsed.error(), "--project-id contains invalid TVID"));
  }
  if (parsed->Type.String() == "project") return Error();
  // The example reuses the routing code and weak ID of the given ID, so instance-e00abc suggests
  // project-e00abc.
  return clierrors::NewInvalidArgumentError(
      errors::New(fmt::format("--project-id must contains a valid TVID with a \"project\" type. Example: project-{}{}",
                              parsed->RoutingCode.String(), parsed->WeakID.String())));
}

}  // namespace tarvix::o11y
