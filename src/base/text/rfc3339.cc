/*
 * Converts time points to RFC 3339 text and back, with its own calendar arithmetic. For printing,
 * a TimePoint becomes an Instant, ToCivil shifts that by the zone offset and splits it into
 * fields, and FormatTime writes them out. For reading, a Parser consumes the text from the front
 * and joins the fields into an Instant in UTC, which ParseRFC3339 then narrows to what a
 * nanosecond count can hold. Only LocalOffset asks the system for zone rules.
 */
#include "base/text/rfc3339.h"

#include <time.h>

#include "base/text/time_quote.h"

namespace tarvix::text {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day falls at the year's end. 2000-03-01 gives era 5, doy 0 and 5 * 146097 - 719468 =
  // 11017 days.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, also on years that begin in March. For z = 0 it finds era 4, yoe
// 369, doy 306 and mp 10, which is 1 January; the year added for January and February makes it
// 1970.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Rounds down where plain division rounds toward zero, so times before the epoch keep a remainder
// of zero or more: -1 over 86400 gives -1, with 86399 left.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool isLeap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// month must be 1 to 12, as it indexes the table; Parser checks the month before it calls this.
int daysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeap(year)) return 29;
  return kDays[month - 1];
}

// Digits go into buf lowest first and are copied out in reverse. width is a minimum, filled with
// zeros: 5 at width 2 gives "05", while a longer value is kept whole. v must not be negative.
void appendDigits(std::string& out, int64_t v, int width) {
  char buf[20];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 || n < width);
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

Instant ToInstant(TimePoint t) {
  const int64_t ns = t.time_since_epoch().count();
  const int64_t secs = floorDiv(ns, kNanosPerSecond);
  return {secs, static_cast<int32_t>(ns - secs * kNanosPerSecond)};
}

CivilTime ToCivil(TimePoint t, int offsetSeconds) { return ToCivil(ToInstant(t), offsetSeconds); }

CivilTime ToCivil(Instant t, int offsetSeconds) {
  const int64_t secs = t.seconds + offsetSeconds;
  CivilTime c{};
  c.nanosecond = t.nanos;
  const int64_t days = floorDiv(secs, kSecondsPerDay);
  int64_t rem = secs - days * kSecondsPerDay;
  civilFromDays(days, c.year, c.month, c.day);
  c.hour = static_cast<int>(rem / 3600);
  rem %= 3600;
  c.minute = static_cast<int>(rem / 60);
  c.second = static_cast<int>(rem % 60);
  return c;
}

int LocalOffset(TimePoint t) {
  const time_t secs = static_cast<time_t>(floorDiv(t.time_since_epoch().count(), kNanosPerSecond));
  struct tm local {};
  if (localtime_r(&secs, &local) == nullptr) return 0;
  return static_cast<int>(local.tm_gmtoff);
}

std::string FormatTime(TimePoint t, const TimeLayout& layout) { return FormatTime(ToInstant(t), layout); }

std::string FormatTime(Instant t, const TimeLayout& layout) {
  const CivilTime c = ToCivil(t, layout.offsetSeconds);
  std::string out;
  // Room for the longest form with a four-digit year: 19 characters of date and time, 10 of
  // fraction and 6 of offset.
  out.reserve(35);
  appendDigits(out, c.year, 4);
  out.push_back('-');
  appendDigits(out, c.month, 2);
  out.push_back('-');
  appendDigits(out, c.day, 2);
  out.push_back('T');
  appendDigits(out, c.hour, 2);
  out.push_back(':');
  appendDigits(out, c.minute, 2);
  out.push_back(':');
  appendDigits(out, c.second, 2);
  switch (layout.fraction) {
    case Fraction::kNone:
      break;
    case Fraction::kMillis:
      out.push_back('.');
      appendDigits(out, c.nanosecond / 1'000'000, 3);
      break;
    case Fraction::kTrimmed:
      // Zero must not reach the loop below, which would never end on it. For 120000000 the loop
      // stops at v = 12 and digits = 2, giving ".12"; for 1 the width of 9 keeps the leading
      // zeros.
      if (c.nanosecond != 0) {
        int digits = 9;
        int v = c.nanosecond;
        while (v % 10 == 0) v /= 10, --digits;
        out.push_back('.');
        appendDigits(out, v, digits);
      }
      break;
  }
  if (layout.offsetSeconds == 0 && layout.zulu) {
    out.push_back('Z');
  } else {
    int minutes = layout.offsetSeconds / 60;
    out.push_back(minutes < 0 ? '-' : '+');
    // The sign is already written, so the rest works on the magnitude: -34200 seconds is -570
    // minutes and prints "-09:30".
    if (minutes < 0) minutes = -minutes;
    appendDigits(out, minutes / 60, 2);
    out.push_back(':');
    appendDigits(out, minutes % 60, 2);
  }
  return out;
}

std::string FormatRFC3339(TimePoint t) { return FormatTime(t, {}); }

std::string FormatRFC3339Nano(TimePoint t) { return FormatTime(t, {0, Fraction::kTrimmed, true}); }

std::string FormatRFC3339Nano(Instant t) { return FormatTime(t, {0, Fraction::kTrimmed, true}); }

std::string FormatRFC3339NanoLocal(TimePoint t) {
  // The offset is looked up at t itself, so daylight saving follows the printed time, not the
  // present.
  return FormatTime(t, {LocalOffset(t), Fraction::kTrimmed, true});
}

std::string FormatRFC3339Millis(TimePoint t) { return FormatTime(t, {LocalOffset(t), Fraction::kMillis, false}); }

namespace {

constexpr std::string_view kLayout = "2006-01-02T15:04:05Z07:00";

// The protobuf Timestamp range: 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr int64_t kMinTimestampSeconds = -62135596800;
constexpr int64_t kMaxTimestampSeconds = 253402300799;

bool isDigitAt(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// One or two digits; fixed requires two.
bool getNum(std::string_view& s, bool fixed, int& out) {
  if (!isDigitAt(s, 0)) return false;
  if (!isDigitAt(s, 1)) {
    if (fixed) return false;
    out = s[0] - '0';
    s.remove_prefix(1);
    return true;
  }
  out = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return true;
}

// Keeps the whole text in orig_ for messages and the part not yet read in rest_. Both are views,
// so the caller's text must outlive the parser. Run uses up rest_, so a parser serves for one run.
class Parser {
 public:
  explicit Parser(std::string_view value) : orig_(value), rest_(value) {}

  Result<Instant> Run() {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanos = 0, offset = 0;
    TARVIX_RETURN_IF_ERROR(number(year, "2006", 4));
    TARVIX_RETURN_IF_ERROR(literal('-'));
    TARVIX_RETURN_IF_ERROR(field(month, "01", true, 1, 12, "month"));
    TARVIX_RETURN_IF_ERROR(literal('-'));
    // Two digits always fit 0 to 99, so no range error arises here; the real check waits until the
    // zone and any extra text are dealt with.
    TARVIX_RETURN_IF_ERROR(field(day, "02", true, 0, 99, ""));
    TARVIX_RETURN_IF_ERROR(literal('T'));
    TARVIX_RETURN_IF_ERROR(field(hour, "15", false, 0, 23, "hour"));
    TARVIX_RETURN_IF_ERROR(literal(':'));
    TARVIX_RETURN_IF_ERROR(field(minute, "04", true, 0, 59, "minute"));
    TARVIX_RETURN_IF_ERROR(literal(':'));
    TARVIX_RETURN_IF_ERROR(field(second, "05", true, 0, 59, "second"));
    fraction(nanos);
    TARVIX_RETURN_IF_ERROR(zone(offset));
    if (!rest_.empty()) return rangeError("extra text: " + internal::TimeQuote(rest_));
    if (day < 1 || day > daysIn(month, year)) return rangeError("day out of range");

    const int64_t secs = daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second -
                         offset;
    // Checked with the offset applied, so 0001-01-01T00:59:59+00:59 passes while
    // 0001-01-01T00:00:00+00:01 lies a minute too early.
    if (secs < kMinTimestampSeconds || secs > kMaxTimestampSeconds) return rangeError("year out of range");
    return Instant{secs, nanos};
  }

  // Public because ParseRFC3339 also reports its narrower range through it, after Run; orig_ is
  // still whole then.
  Error rangeError(const std::string& what) const {
    return errors::New("parsing time " + internal::TimeQuote(orig_) + ": " + what);
  }

 private:
  Error cannotParse(std::string_view valueElem, std::string_view layoutElem) const {
    return errors::New("parsing time " + internal::TimeQuote(orig_) + " as " + internal::TimeQuote(kLayout) +
                       ": cannot parse " + internal::TimeQuote(valueElem) + " as " +
                                                     internal::TimeQuote(layoutElem));
  }
  Error literal(char c) {
    if (rest_.empty() || rest_[0] != c) return cannotParse(rest_, std::string_view(&c, 1));
    rest_.remove_prefix(1);
    return Error();
  }

  Error number(int& out, std::string_view elem, size_t width) {
    if (rest_.size() < width || !isDigitAt(rest_, 0)) return cannotParse(rest_, elem);
    int v = 0;
    for (size_t i = 0; i < width; ++i) {
      if (!isDigitAt(rest_, i)) return cannotParse(rest_, elem);
      v = v * 10 + (rest_[i] - '0');
    }
    out = v;
    rest_.remove_prefix(width);
    return Error();
  }

  Error field(int& out, std::string_view elem, bool fixed, int lo, int hi, std::string_view name) {
    const std::string_view hold = rest_;
    if (!getNum(rest_, fixed, out)) return cannotParse(hold, elem);
    if (out < lo || out > hi) return rangeError(std::string(name) + " out of range");
    return Error();
  }

  // Never fails: a point with no digit after it stays in rest_, and zone then reports it.
  void fraction(int& nanos) {
    if (rest_.size() < 2 || (rest_[0] != '.' && rest_[0] != ',') || !isDigitAt(rest_, 1)) return;
    size_t n = 1;
    int digits = 0;
    int v = 0;
    while (isDigitAt(rest_, n)) {
      if (digits < 9) v = v * 10 + (rest_[n] - '0'), ++digits;
      ++n;
    }
    // Scales to nanoseconds: ".5" leaves v = 5 after one digit, and eight more steps make
    // 500000000.
    for (; digits < 9; ++digits) v *= 10;
    nanos = v;
    rest_.remove_prefix(n);
  }

  Error zone(int& offset) {
    if (!rest_.empty() && rest_[0] == 'Z') {
      rest_.remove_prefix(1);
      offset = 0;
      return Error();
    }
    const std::string_view hold = rest_;
    if (rest_.size() < 6 || rest_[3] != ':') return cannotParse(hold, "Z07:00");
    std::string_view hh = rest_.substr(1, 2), mm = rest_.substr(4, 2);
    const char sign = rest_[0];
    int hours = 0, minutes = 0;
    const bool ok = getNum(hh, true, hours) && getNum(mm, true, minutes);
    rest_.remove_prefix(6);
    // Offsets of 24 hours or 60 minutes are written in practice and accepted.
    if (minutes > 60) return rangeError("time zone offset minute out of range");
    // Range errors come before the check of ok and sign, so "+25:0x" reports the hour, not a parse
    // failure.
    if (hours > 24) return rangeError("time zone offset hour out of range");
    if (!ok || (sign != '+' && sign != '-')) return cannotParse(hold, "Z07:00");
    offset = (hours * 60 + minutes) * 60;
    if (sign == '-') offset = -offset;
    return Error();
  }

  std::string_view orig_;
  std::string_view rest_;
};

}  // namespace

Result<Instant> ParseRFC3339Instant(std::string_view s) { return Parser(s).Run(); }

Result<TimePoint> ParseRFC3339(std::string_view s) {
  Parser parser(s);
  auto t = parser.Run();
  if (!t.ok()) return t.error();
  // The nanosecond clock spans the years 1677 to 2262.
  constexpr int64_t kMaxSecs = INT64_MAX / kNanosPerSecond - 1;
  // The bound is 9223372035, one below the whole seconds in INT64_MAX nanoseconds, so the product
  // plus up to 999999999 nanos cannot overflow.
  if (t->seconds < -kMaxSecs || t->seconds > kMaxSecs) return parser.rangeError("year out of range");
  return TimePoint(std::chrono::nanoseconds(t->seconds * kNanosPerSecond + t->nanos));
}

}  // namespace tarvix::text
