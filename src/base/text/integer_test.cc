/*
 * Checks flag integers and plain decimals against tables of text and expected result. In the first
 * test each text goes through parse, which turns a run-time Kind into a type argument, and
 * outcome, which folds value and fault into one string, so a single column can expect either. The
 * second test calls ParseDecimal directly and compares the fault and the output value separately.
 */
#include "base/text/integer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::text {
namespace {

enum class Kind { kInt64, kInt32, kUint64, kUint32 };

// T alone sets the width and sign handling: int32_t has 31 value digits plus a sign, so
// ParseInteger asks for 32 bits. On a fault v is ignored, so the table below doesn't show whether
// it was written.
template <class T>
std::string outcome(std::string_view text) {
  T v = 0;
  const IntegerFault fault = ParseInteger(text, &v);
  return fault == IntegerFault::kNone ? std::to_string(v) : std::string(IntegerFaultText(fault));
}

// The parsed value as text, or the fault's words.
std::string parse(Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::kInt64: return outcome<int64_t>(text);
    case Kind::kInt32: return outcome<int32_t>(text);
    case Kind::kUint64: return outcome<uint64_t>(text);
    case Kind::kUint32: return outcome<uint32_t>(text);
  }
  // Reached only by a value that is no enumerator. The switch has no default, so a compiler that
  // warns about unhandled enumerators points here when Kind grows.
  return "";
}

TEST(Integer, Syntax) {
  struct Case {
    std::string text;
    Kind kind;
    std::string want;  // the value, or the fault's words
  };
  const std::string syntax = "invalid syntax";
  const std::string range = "value out of range";
  // Some range cases sit one step outside in another base: "-0x8000_0001" is -2147483649, one
  // below the int32_t minimum, and "040000000000" is 4 * 8^10 = 4294967296, one above the uint32_t
  // maximum.
  const Case cases[] = {
      {"0", Kind::kInt64, "0"},
      {"10", Kind::kInt64, "10"},
      // A leading 0 is octal, as 0o is.
      {"010", Kind::kInt64, "8"},
      {"00", Kind::kInt64, "0"},
      {"0o10", Kind::kInt64, "8"},
      {"0O17", Kind::kInt64, "15"},
      {"-010", Kind::kInt64, "-8"},
      {"010", Kind::kUint32, "8"},
      {"08", Kind::kInt64, syntax},
      {"0o8", Kind::kInt64, syntax},
      {"0x1F", Kind::kInt64, "31"},
      {"0XfF", Kind::kInt64, "255"},
      {"0b101", Kind::kInt64, "5"},
      {"0B2", Kind::kInt64, syntax},
      {"0x", Kind::kInt64, syntax},
      {"+7", Kind::kInt64, "7"},
      {"-0x10", Kind::kInt64, "-16"},
      // "_" only between digits, or after a prefix.
      {"1_000", Kind::kInt64, "1000"},
      {"0x_ff", Kind::kInt64, "255"},
      {"0_7", Kind::kInt64, "7"},
      {"_1", Kind::kInt64, syntax},
      {"1_", Kind::kInt64, syntax},
      {"1__0", Kind::kInt64, syntax},
      {"-_1", Kind::kInt64, syntax},
      {"", Kind::kInt64, syntax},
      {"-", Kind::kInt64, syntax},
      {"--1", Kind::kInt64, syntax},
      {" 1", Kind::kInt64, syntax},
      {"1 ", Kind::kInt64, syntax},
      {"1e3", Kind::kInt64, syntax},
      {"1.0", Kind::kInt64, syntax},
      // Unsigned kinds take no sign at all.
      {"-1", Kind::kUint64, syntax},
      {"+1", Kind::kUint32, syntax},
      // Each kind's own range.
      {"9223372036854775807", Kind::kInt64, "9223372036854775807"},
      {"9223372036854775808", Kind::kInt64, range},
      {"-9223372036854775808", Kind::kInt64, "-9223372036854775808"},
      {"-9223372036854775809", Kind::kInt64, range},
      {"0x8000000000000000", Kind::kInt64, range},
      {"99999999999999999999999", Kind::kInt64, range},
      {"2147483647", Kind::kInt32, "2147483647"},
      {"2147483648", Kind::kInt32, range},
      {"-2147483648", Kind::kInt32, "-2147483648"},
      {"-0x8000_0001", Kind::kInt32, range},
      {"18446744073709551615", Kind::kUint64, "18446744073709551615"},
      {"18446744073709551616", Kind::kUint64, range},
      {"4294967295", Kind::kUint32, "4294967295"},
      {"040000000000", Kind::kUint32, range},
  };
  for (const Case& c : cases) {
    // The kind prints as its position in the enum, from 0 for kInt64 to 3 for kUint32.
    EXPECT_EQ(parse(c.kind, c.text), c.want) << "\"" << c.text << "\" as kind " << static_cast<int>(c.kind);
  }
}

// Decimal only, whatever a leading zero or a prefix would mean to a flag,
// and never cut to fewer bits.
TEST(Integer, Decimal) {
  struct Case {
    std::string_view text;
    uint64_t max;
    IntegerFault want;
    uint64_t value;
  };
  // "070000" is 70000 here and too large, while as octal it would be 28672 and fit. "4294975784"
  // is 2^32 + 8488, which would pass if cut to 32 bits. The long text ending in "x" expects
  // kSyntax, so digits that overflow must not end the scan before the rest is checked.
  const Case cases[] = {
      {"8080", 65535, IntegerFault::kNone, 8080},
      {"08080", 65535, IntegerFault::kNone, 8080},
      {"0", 65535, IntegerFault::kNone, 0},
      {"000000000000000000000065535", 65535, IntegerFault::kNone, 65535},
      {"65536", 65535, IntegerFault::kRange, 0},
      {"070000", 65535, IntegerFault::kRange, 0},
      {"4294975784", 65535, IntegerFault::kRange, 0},
      {"18446744073709551615", UINT64_MAX, IntegerFault::kNone, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, IntegerFault::kRange, 0},
      {"99999999999999999999999x", 65535, IntegerFault::kSyntax, 0},
      {"", 65535, IntegerFault::kSyntax, 0},
      {"0x10", 65535, IntegerFault::kSyntax, 0},
      {"+1", 65535, IntegerFault::kSyntax, 0},
      {"1_000", 65535, IntegerFault::kSyntax, 0},
      {" 1", 65535, IntegerFault::kSyntax, 0},
  };
  for (const Case& c : cases) {
    // Starts afresh for each case. Faulting cases expect this 0 back, so a partial number left in
    // the output fails them.
    uint64_t v = 0;
    EXPECT_EQ(ParseDecimal(c.text, c.max, &v), c.want) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

}  // namespace
}  // namespace tarvix::text
