/*
 * Tests the duration, timestamp and map flags through their text interface, and the CSV record
 * reader that the map flag relies on. Most tests are tables whose cases build a fresh flag, set it
 * from text, and compare the stored value, the printed form and the exact error message. The map
 * tests also cover repeated sets on one flag and reading a printed value back.
 */
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/timestamp.pb.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/flags/csv_record.h"
#include "cli/flags/duration_flag.h"
#include "cli/flags/string_to_string_flag.h"
#include "cli/flags/timestamp_flag.h"

namespace tarvix::flags {
namespace {

TEST(DurationFlagTest, SetAndString) {
  struct Case {
    std::string in;
    // Empty when parsing must succeed, since an Error without a failure has an empty message.
    std::string wantErr;
    int64_t wantSeconds;
    int32_t wantNanos;
    std::string wantString;
  };
  // 1h30m is 3600 + 1800 = 5400 seconds, and 90m prints in the same form. For -1.5s the seconds
  // and the nanoseconds are both negative. A day is not an accepted unit.
  const Case cases[] = {
      {"1h30m", "", 5400, 0, "1h30m0s"},
      {"90m", "", 5400, 0, "1h30m0s"},
      {"-1.5s", "", -1, -500000000, "-1.5s"},
      {"300ms", "", 0, 300000000, "300ms"},
      {"+2m", "", 120, 0, "2m0s"},
      {"0", "", 0, 0, "0s"},
      {"1.5µs", "", 0, 1500, "1.5µs"},
      {"1d", "time: invalid duration \"1d\"", 0, 0, ""},
      {"abc", "time: invalid duration \"abc\"", 0, 0, ""},
  };
  for (const Case& c : cases) {
    DurationFlag f;
    // Before any Set the flag prints as empty text, not as "0s"; the "0" case shows that a zero
    // duration is a value of its own.
    EXPECT_EQ(f.String(), "") << c.in;
    EXPECT_EQ(f.Set(c.in).Message(), c.wantErr) << c.in;
    EXPECT_EQ(f.String(), c.wantString) << c.in;
    if (c.wantErr.empty()) {
      ASSERT_NE(f.Value(), nullptr) << c.in;
      EXPECT_EQ(f.Value()->seconds(), c.wantSeconds) << c.in;
      EXPECT_EQ(f.Value()->nanos(), c.wantNanos) << c.in;
    } else {
      // A failed first Set must leave the value absent, not zero.
      EXPECT_EQ(f.Value(), nullptr) << c.in;
    }
  }
}

// Complements the table, where each failure meets an unset flag: here a bad text follows a good
// one, and the 2h must remain.
TEST(DurationFlagTest, FailedSetKeepsTheValue) {
  DurationFlag f;
  ASSERT_FALSE(f.Set("2h"));
  EXPECT_TRUE(f.Set("2x"));
  EXPECT_EQ(f.String(), "2h0m0s");
}

TEST(TimestampFlagTest, SetAndString) {
  struct Case {
    std::string in;
    bool wantErr;
    int64_t wantSeconds;
    int32_t wantNanos;
    std::string wantString;
  };
  // 12:00 at +02:00 is the same instant as 10:00Z, so both have 1714557600 seconds. Before 1970
  // the nanoseconds still count forward: 23:59:59.25 is -1 second plus 250000000 nanoseconds,
  // which is -0.75 s. Year 1 and the end of year 9999 are the limits of a protobuf Timestamp, and
  // the rejected year 0 case lies one second below the lower one.
  const Case cases[] = {
      {"2024-05-01T10:00:00Z", false, 1714557600, 0, "2024-05-01T10:00:00Z"},
      {"2024-05-01T12:00:00+02:00", false, 1714557600, 0, "2024-05-01T10:00:00Z"},
      {"2024-05-01T10:00:00.500Z", false, 1714557600, 500000000, "2024-05-01T10:00:00.5Z"},
      {"1969-12-31T23:59:59.25Z", false, -1, 250000000, "1969-12-31T23:59:59.25Z"},
      // The whole Timestamp range, past the years a nanosecond count holds.
      {"3000-01-01T00:00:00Z", false, 32503680000, 0, "3000-01-01T00:00:00Z"},
      {"0001-01-01T00:00:00Z", false, -62135596800, 0, "0001-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999Z", false, 253402300799, 999999999, "9999-12-31T23:59:59.999999999Z"},
      {"0000-12-31T23:59:59Z", true, 0, 0, ""},
      {"2024-05-01", true, 0, 0, ""},
      {"2024-13-01T10:00:00Z", true, 0, 0, ""},
  };
  for (const Case& c : cases) {
    TimestampFlag f;
    Error err = f.Set(c.in);
    EXPECT_EQ(bool(err), c.wantErr) << c.in << ": " << err.Message();
    // Failing cases expect "", because the flag was never set.
    EXPECT_EQ(f.String(), c.wantString) << c.in;
    if (!c.wantErr) {
      ASSERT_NE(f.Value(), nullptr) << c.in;
      EXPECT_EQ(f.Value()->seconds(), c.wantSeconds) << c.in;
      EXPECT_EQ(f.Value()->nanos(), c.wantNanos) << c.in;
    }
  }
  TimestampFlag f;
  EXPECT_EQ(f.Type(), "timestamp");
  // The parser's own words, for a text not in the form and for a field out
  // of range.
  EXPECT_EQ(f.Set("x").Message(), "parsing time \"x\" as \"2006-01-02T15:04:05Z07:00\": cannot parse \"x\" as \"2006\"");
  // The text has the right form but month 13, so the message names the field instead of the
  // layout.
  EXPECT_EQ(f.Set("2024-13-01T10:00:00Z").Message(), "parsing time \"2024-13-01T10:00:00Z\": month out of range");
}

using StringMap = std::map<std::string, std::string>;

TEST(StringToStringFlagTest, Set) {
  struct Case {
    std::string name;
    // The caller's map before the first Set, standing for the flag's default.
    StringMap initial;
    std::vector<std::string> sets;  // in order; the last one may fail
    std::string wantErr;
    StringMap want;
  };
  // Columns in the errors count from 1: in a=1,b=x"y the quote is the eighth character, and
  // "a=1,b=2 has eight characters, so the missing closing quote is reported at column 9. In the
  // "oops" case the two good pairs before the bad one must not reach the map.
  const Case cases[] = {
      {"one pair", {}, {"a=b"}, "", {{"a", "b"}}},
      {"one = keeps commas in the value", {}, {"a=b,c"}, "", {{"a", "b,c"}}},
      {"two pairs", {}, {"a=b,c=d"}, "", {{"a", "b"}, {"c", "d"}}},
      {"value with =", {}, {"a=x=y"}, "", {{"a", "x=y"}}},
      {"space stays in the key", {}, {"a=b, c=d"}, "", {{"a", "b"}, {" c", "d"}}},
      {"quoted pair is a record", {}, {"\"a=b,c\""}, "", {{"a", "b,c"}}},
      {"quoted pair with doubled quote", {}, {"\"a=\"\"x\"\"\",b=c"}, "", {{"a", "\"x\""}, {"b", "c"}}},
      {"empty key and value", {}, {"=,x="}, "", {{"", ""}, {"x", ""}}},
      {"later key wins", {}, {"a=1,a=2"}, "", {{"a", "2"}}},
      {"only the first record", {}, {"a=1,b=2\nc=3,d=4"}, "", {{"a", "1"}, {"b", "2"}}},
      {"lone word", {{"k", "v"}}, {"word"}, "word must be formatted as key=value", {{"k", "v"}}},
      {"a bad item stores nothing", {{"k", "v"}}, {"a=1,b=2,oops"}, "oops must be formatted as key=value",
       {{"k", "v"}}},
      {"bare quote", {{"k", "v"}}, {"a=1,b=x\"y"}, "parse error on line 1, column 8: bare \" in non-quoted-field",
       {{"k", "v"}}},
      {"unterminated quote", {}, {"\"a=1,b=2"}, "parse error on line 1, column 9: extraneous or missing \" in quoted-field",
       {}},
      {"first use replaces the default", {{"k", "v"}}, {"a=b"}, "", {{"a", "b"}}},
      {"second use adds", {{"k", "v"}}, {"a=b", "c=d", "a=z"}, "", {{"a", "z"}, {"c", "d"}}},
      {"empty first empties the default", {{"k", "v"}}, {""}, "", {}},
      {"empty first, then a pair", {{"k", "v"}}, {"", "a=b"}, "", {{"a", "b"}}},
      {"empty after a pair changes nothing", {{"k", "v"}}, {"a=b", ""}, "", {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    StringMap m = c.initial;
    StringToStringFlag f(&m);
    Error err;
    // Each call overwrites err, so only the outcome of the last one is compared.
    for (const std::string& s : c.sets) err = f.Set(s);
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
    EXPECT_EQ(m, c.want) << c.name;
  }
}

TEST(StringToStringFlagTest, String) {
  struct Case {
    std::string name;
    StringMap m;
    std::string want;
  };
  // A pair is quoted as a whole, key included, so the value x,y prints as "a=x,y" within quotes.
  // In the last case "-", "." and "=" follow the same letter and sort in that order, which puts
  // the plain key last.
  const Case cases[] = {
      {"empty", {}, "[]"},
      {"sorted", {{"b", "2"}, {"a", "1"}}, "[a=1,b=2]"},
      {"comma in a value is quoted", {{"a", "x,y"}, {"b", "2"}}, "[\"a=x,y\",b=2]"},
      {"quote is doubled", {{"a", "say \"hi\""}}, "[\"a=say \"\"hi\"\"\"]"},
      {"leading space is quoted", {{" a", "1"}}, "[\" a=1\"]"},
      {"sorted by the pair text", {{"a", "1"}, {"a.b", "2"}, {"a-", "3"}}, "[a-=3,a.b=2,a=1]"},
  };
  for (const Case& c : cases) {
    StringMap m = c.m;
    StringToStringFlag f(&m);
    EXPECT_EQ(f.String(), c.want) << c.name;
  }
  // A flag without a map prints like one with an empty map.
  StringToStringFlag absent(nullptr);
  EXPECT_EQ(absent.String(), "[]");
  EXPECT_EQ(absent.Type(), "stringToString");
}

// The three pairs hold a comma, double quotes and a leading space, each of which needs quoting to
// survive the round trip.
TEST(StringToStringFlagTest, PrintedValueReadsBack) {
  StringMap m = {{"a", "x,y"}, {"b", "say \"hi\""}, {" c", "3"}};
  StringToStringFlag f(&m);
  std::string printed = f.String();
  StringMap back;
  StringToStringFlag g(&back);
  // Cuts off the surrounding brackets, which String adds and Set does not strip. The remainder
  // begins with a double quote, so it is read as a record.
  ASSERT_FALSE(g.Set(printed.substr(1, printed.size() - 2)));
  EXPECT_EQ(back, m);
}

TEST(CSVRecordTest, Read) {
  struct Case {
    std::string in;
    std::vector<std::string> want;
    std::string wantErr;
  };
  // Only the first record is returned. Blank lines before it are skipped, a line break inside
  // quotes belongs to the field, and a trailing comma adds an empty last field. Input with nothing
  // but a line break is the error "EOF", not an empty record.
  const Case cases[] = {
      {"a,b", {"a", "b"}, ""},
      {"a,", {"a", ""}, ""},
      {"\"x\ny\",z\nnext", {"x\ny", "z"}, ""},
      {"\n\na,b", {"a", "b"}, ""},
      {"a\r\nb", {"a"}, ""},
      {"\n", {}, "EOF"},
      {"\"a\"b", {}, "parse error on line 1, column 4: extraneous or missing \" in quoted-field"},
  };
  for (const Case& c : cases) {
    auto got = ReadCSVRecord(c.in);
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.in;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.in;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.in << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.in;
  }
}

}  // namespace
}  // namespace tarvix::flags
