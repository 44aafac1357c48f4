/*
 * Converts the values of protobuf's well-known types to the strings used in their JSON forms, and
 * finds and unpacks the message inside an Any. The timestamp and duration formatters first ask the
 * matching range predicate and look for the offending part only when it says no, so the arithmetic
 * after it can rely on bounded input. Field mask paths are converted and then converted back to
 * prove that nothing was lost. Bad input comes back as an error Result naming the protobuf type
 * concerned.
 */
#include "cli/output/marshal/wkt.h"
#include "sdk/schemadocs/schema_pool.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace tarvix::marshal {
namespace {

constexpr int64_t kMinTimestampSeconds = -62135596800;  // 0001-01-01T00:00:00Z
constexpr int64_t kMaxTimestampSeconds = 253402300799;  // 9999-12-31T23:59:59Z
constexpr int64_t kMaxDurationSeconds = 315576000000;   // 10,000 years
constexpr int32_t kMaxNanos = 999999999;

// The fraction of a second: empty, or a dot with 3, 6 or 9 digits.
std::string Fraction(int32_t nanos) {
  // Expects nanos in [0, 999999999]; FormatDuration drops the sign before calling. The shortest
  // exact group of digits wins, zero-padded: 5000000 gives ".005", 1500000 gives ".001500" and 1
  // gives ".000000001".
  if (nanos == 0) return "";
  if (nanos % 1000000 == 0) return fmt::format(".{:03d}", nanos / 1000000);
  if (nanos % 1000 == 0) return fmt::format(".{:06d}", nanos / 1000);
  return fmt::format(".{:09d}", nanos);
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  // Moves day 0 to 0000-03-01. With years starting in March, the leap day is the last day of a
  // year and does not shift the months before it.
  days += 719468;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so negative days are
  // lowered first to round down, which keeps doe in [0, 146096].
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March, 0 to 11. For 1970-01-01, days is 719468, era 4, yoe 369 and doy
  // 306, so mp is 10, which gives day 1 and month 1.
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year: 369
  // + 1600 + 1 = 1970.
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

bool IsIdentifier(std::string_view s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

}  // namespace

// Empty is compared by name because the descriptor's well-known type enum has no value for it.
bool HasOwnJSONForm(const google::protobuf::Descriptor* type) {
  return type->well_known_type() != google::protobuf::Descriptor::WELLKNOWNTYPE_UNSPECIFIED ||
         type->full_name() == "google.protobuf.Empty";
}

const google::protobuf::Descriptor* FindAnyType(std::string_view typeURL) {
  return schemadocs::FindAnyType(typeURL);
}

Result<std::unique_ptr<google::protobuf::Message>> UnpackAny(std::string_view typeURL,
                                                             std::string_view value) {
  const google::protobuf::Descriptor* type = FindAnyType(typeURL);
  // The generated factory also gives nullptr for a type it has no compiled class for, so both ways
  // of not finding the type end in the same error.
  const google::protobuf::Message* prototype =
      type == nullptr ? nullptr
                      : google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
  if (prototype == nullptr) {
    return errors::New(fmt::format(
        "google.protobuf.Any: unable to resolve \"{}\": message type not found", typeURL));
  }
  std::unique_ptr<google::protobuf::Message> message(prototype->New());
  // A partial parse accepts a payload that lacks required fields; only malformed wire data fails
  // here.
  if (!message->ParsePartialFromArray(value.data(), static_cast<int>(value.size()))) {
    return errors::New(fmt::format("google.protobuf.Any: unable to unmarshal \"{}\"", typeURL));
  }
  return message;
}

// Nanos count forward even before 1970: half a second before the epoch is seconds -1 with nanos
// 500000000.
bool TimestampInRange(int64_t seconds, int32_t nanos) {
  return seconds >= kMinTimestampSeconds && seconds <= kMaxTimestampSeconds && nanos >= 0 && nanos <= kMaxNanos;
}

Result<std::string> FormatTimestamp(int64_t seconds, int32_t nanos) {
  if (!TimestampInRange(seconds, nanos)) {
    if (seconds < kMinTimestampSeconds || seconds > kMaxTimestampSeconds) {
      return errors::New(fmt::format("google.protobuf.Timestamp: seconds out of range {}", seconds));
    }
    return errors::New(fmt::format("google.protobuf.Timestamp: nanos out of range {}", nanos));
  }
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Rounds down to the start of the day for times before 1970: seconds -1 gives day -1 and rest
  // 86399, which prints as 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  // "YYYY-MM-DDThh:mm:ss" written digit by digit (years are 1 to 9999):
  // lists print a timestamp or two per item.
  char text[19];
  auto digits = [&text](size_t at, int64_t value, size_t width) {
    for (size_t i = width; i > 0; --i, value /= 10) text[at + i - 1] = static_cast<char>('0' + value % 10);
  };
  digits(0, year, 4);
  text[4] = '-';
  digits(5, month, 2);
  text[7] = '-';
  digits(8, day, 2);
  text[10] = 'T';
  digits(11, rest / 3600, 2);
  text[13] = ':';
  digits(14, rest % 3600 / 60, 2);
  text[16] = ':';
  digits(17, rest % 60, 2);
  // The buffer has no terminating NUL, so its size must be passed.
  std::string out(text, sizeof text);
  if (nanos != 0) out += Fraction(nanos);
  out += 'Z';
  return out;
}

// Zero seconds go with nanos of either sign, as neither sign rule applies to them.
bool DurationInRange(int64_t seconds, int32_t nanos) {
  return seconds >= -kMaxDurationSeconds && seconds <= kMaxDurationSeconds && nanos >= -kMaxNanos &&
         nanos <= kMaxNanos && !(seconds > 0 && nanos < 0) && !(seconds < 0 && nanos > 0);
}

Result<std::string> FormatDuration(int64_t seconds, int32_t nanos) {
  if (!DurationInRange(seconds, nanos)) {
    if (seconds < -kMaxDurationSeconds || seconds > kMaxDurationSeconds) {
      return errors::New(fmt::format("google.protobuf.Duration: seconds out of range {}", seconds));
    }
    if (nanos < -kMaxNanos || nanos > kMaxNanos) {
      return errors::New(fmt::format("google.protobuf.Duration: nanos out of range {}", nanos));
    }
    return errors::New("google.protobuf.Duration: signs of seconds and nanos do not match");
  }
  // The sign is written separately because zero seconds cannot carry it: seconds 0 with nanos
  // -500000000 gives "-0.500s".
  const bool negative = seconds < 0 || nanos < 0;
  return fmt::format("{}{}{}s", negative ? "-" : "", negative ? -seconds : seconds,
                     Fraction(negative ? -nanos : nanos));
}

Result<std::string> FieldMaskPathToJSON(std::string_view path) {
  bool valid = !path.empty();
  // Running on while start equals the size catches a trailing dot: for "a." the last round checks
  // an empty segment, which IsIdentifier rejects.
  for (size_t start = 0; valid && start <= path.size();) {
    size_t dot = path.find('.', start);
    if (dot == std::string_view::npos) dot = path.size();
    valid = IsIdentifier(path.substr(start, dot - start));
    start = dot + 1;
  }
  if (!valid) {
    return errors::New(
        fmt::format("google.protobuf.FieldMask.paths contains invalid path: \"{}\"", path));
  }
  std::string camel;
  bool afterUnderscore = false;
  for (char c : path) {
    if (c != '_') {
      if (afterUnderscore && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      camel += c;
    }
    afterUnderscore = c == '_';
  }
  // The reader turns every capital back into "_" and a small letter; a path
  // that does not survive that round trip cannot be written.
  std::string back;
  for (char c : camel) {
    if (c >= 'A' && c <= 'Z') {
      back += '_';
      c = static_cast<char>(c - 'A' + 'a');
    }
    back += c;
  }
  // Rejects "bootDisk" (reads back as "boot_disk"), "a_1" (as "a1") and "a__b" (as "a_b").
  if (back != path) {
    return errors::New(
        fmt::format("google.protobuf.FieldMask.paths contains irreversible value \"{}\"", path));
  }
  return camel;
}

}  // namespace tarvix::marshal
