/*
 * Pins the reader's values, error texts and cursor behaviour, and the writer's output bytes, with
 * tables of cases. For the reader, a small adapter per kind of value turns one read into a string,
 * and run returns either that string or the error text, so one table covers success and failure
 * alike. Kind detection, capture and the whole-text integer parse have tests of their own. The
 * writer's cases each drive a new writer through a lambda and compare its buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "o11y/lokiapi/json_reader.h"
#include "o11y/lokiapi/json_writer.h"

namespace tarvix::lokiapi::json_test {
namespace {

using ReadFn = std::function<errors::Error(JsonReader&, std::string&)>;

// Reads the input with fn; the result is the value read (as text) or the
// error text.
std::string run(std::string_view in, const ReadFn& fn) {
  JsonReader r(in);
  std::string got;
  errors::Error err = fn(r, got);
  // On failure whatever the adapter put in got is dropped, so a case can state the value or the
  // error text but not both.
  return err ? "error: " + err.Message() : got;
}

ReadFn str() {
  return [](JsonReader& r, std::string& out) { return r.Str(out); };
}
ReadFn int64() {
  return [](JsonReader& r, std::string& out) {
    int64_t v = 0;
    errors::Error err = r.Int64(v);
    out = std::to_string(v);
    return err;
  };
}
ReadFn uint64() {
  return [](JsonReader& r, std::string& out) {
    uint64_t v = 0;
    errors::Error err = r.UInt64(v);
    out = std::to_string(v);
    return err;
  };
}
ReadFn float64() {
  return [](JsonReader& r, std::string& out) {
    // The start value of -1 differs from the 0.000000 expected for 1e-400, so that case passes
    // only if the reader stores a zero.
    double v = -1;
    errors::Error err = r.Float64(v);
    // std::to_string prints six decimals, so -1.25e2 is compared as -125.000000.
    out = std::to_string(v);
    return err;
  };
}
// An object of members whose values are skipped; the keys are listed.
ReadFn keys() {
  return [](JsonReader& r, std::string& out) {
    return r.Obj([&](JsonReader& r, std::string_view key) {
      out += std::string(key) + ";";
      return r.Skip();
    });
  };
}
// An array of integers.
ReadFn ints() {
  return [](JsonReader& r, std::string& out) {
    // An error returned for an element comes back from Arr with "callback: " in front, which is
    // how a bad element differs from a bad separator in the expected texts.
    return r.Arr([&](JsonReader& r) {
      int64_t v = 0;
      errors::Error err = r.Int64(v);
      out += std::to_string(v) + ";";
      return err;
    });
  };
}
ReadFn skipAll() {
  return [](JsonReader& r, std::string& out) {
    errors::Error err = r.Skip();
    // AtEnd ignores trailing white space: the nested case ends in a space and still gives "end",
    // while "[1] 2" gives "more".
    out = r.AtEnd() ? "end" : "more";
    return err;
  };
}

// Offsets in the expected texts count bytes from 0 at the start of the input, so in "a\x" with its
// quotes the x is at 3. Input that stops short gives "unexpected EOF" with no offset. Integers are
// never rounded: a fraction, an exponent or an overflow is an error. A float that is too large is
// an error too, but one that is too small reads as 0. A lone surrogate escape becomes U+FFFD
// instead of failing. Nesting of 10000 is accepted and 10001 refused.
TEST(JsonReaderTest, ValuesAndErrorTexts) {
  struct Case {
    std::string name, in;
    ReadFn fn;
    std::string want;
  } cases[] = {
      {"string escapes", R"("a\"b\\c\/\n\t\u00e9\ud83d\ude00")", str(), "a\"b\\c/\n\t\xc3\xa9\xf0\x9f\x98\x80"},
      {"lone surrogate", R"("\ud800x")", str(), "\xef\xbf\xbdx"},
      {"bad escape", R"("a\x")", str(), "error: unexpected byte 120 'x' at 3"},
      {"raw control character", "\"a\nb\"", str(), "error: unexpected byte 10 '\\n' at 2"},
      {"unterminated string", "\"abc", str(), "error: unexpected EOF"},
      {"not a string", "12", str(), "error: unexpected byte 49 '1' at 0"},
      {"int", " -42 ", int64(), "-42"},
      {"int limits", "-9223372036854775808", int64(), "-9223372036854775808"},
      {"int overflow", "9223372036854775808", int64(), "error: int64 overflow"},
      {"int fraction", "1.5", int64(), "error: unexpected floating point character: unexpected byte 46 '.' at 1"},
      {"int exponent", "1e3", int64(), "error: unexpected floating point character: unexpected byte 101 'e' at 1"},
      {"int leading zero", "012", int64(), "error: digit after leading zero: unexpected byte 49 '1' at 1"},
      {"int null", "null", int64(), "error: unexpected byte 110 'n' at 0"},
      {"uint max", "18446744073709551615", uint64(), "18446744073709551615"},
      {"uint negative", "-1", uint64(), "error: unexpected byte 45 '-' at 0"},
      {"uint overflow", "18446744073709551616", uint64(), "error: uint64 overflow"},
      {"float", "-1.25e2", float64(), "-125.000000"},
      {"float too large", "1e400", float64(), "error: number 1e400 out of range"},
      {"float too small", "1e-400", float64(), "0.000000"},
      {"float malformed", "1.", float64(), "error: unexpected EOF"},
      {"float plus", "+1", float64(), "error: unexpected byte 43 '+' at 0"},
      {"object keys in order", R"({"b":1,"a":{"x":[1,{"y":null}]},"b":"2"})", keys(), "b;a;b;"},
      {"escaped key", R"({"a\u0062":true})", keys(), "ab;"},
      {"empty object", " { } ", keys(), ""},
      {"not an object", "[1]", keys(), R"(error: "{" expected: unexpected byte 91 '[' at 0)"},
      {"bad first key", "{1:2}", keys(), R"(error: '"' or "}" expected: unexpected byte 49 '1' at 1)"},
      {"missing colon", R"({"a" 1})", keys(), R"(error: ":" expected: unexpected byte 49 '1' at 5)"},
      {"missing comma", R"({"a":1 "b":2})", keys(), R"(error: "," or "}" expected: unexpected byte 34 '"' at 7)"},
      {"truncated object", R"({"a":1)", keys(), R"(error: "}" expected: unexpected EOF)"},
      {"array", "[1, 2 ,3]", ints(), "1;2;3;"},
      {"empty array", "[]", ints(), ""},
      {"not an array", "{}", ints(), R"(error: "[" expected: unexpected byte 123 '{' at 0)"},
      {"bad first element", "[}", ints(), R"(error: value or "]" expected: unexpected byte 125 '}' at 1)"},
      {"missing array comma", "[1 2]", ints(), R"(error: "," or "]" expected: unexpected byte 50 '2' at 3)"},
      {"element failure in callback", "[1,x]", ints(), "error: callback: unexpected byte 120 'x' at 3"},
      {"skip nested", R"( {"a":[1,-2.5e3,"x\"y",{"b":{}},[],true,false,null]} )", skipAll(), "end"},
      {"skip leaves the rest", "[1] 2", skipAll(), "more"},
      {"skip bad literal", "[tru]", skipAll(), "error: unexpected byte 93 ']' at 4"},
      {"skip missing colon", R"({"a" 1})", skipAll(), R"(error: ":" expected: unexpected byte 49 '1' at 5)"},
      {"skip too deep", std::string(10001, '['), skipAll(), "error: depth: maximum"},
      {"skip deep enough", std::string(10000, '[') + std::string(10000, ']'), skipAll(), "end"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.in, c.fn), c.want) << c.name;
}

// The kind is told from the first byte after white space, so an unclosed "[" already counts as an
// array, and empty input is Invalid.
TEST(JsonReaderTest, KindsAndCapture) {
  struct Case {
    std::string in;
    JsonKind kind;
    std::string name;
  } cases[] = {
      {" \"x\"", JsonKind::String, "string"}, {"-1", JsonKind::Number, "number"},
      {"null", JsonKind::Null, "null"},      {"true", JsonKind::Bool, "bool"},
      {"[", JsonKind::Array, "array"},       {"{", JsonKind::Object, "object"},
      {"", JsonKind::Invalid, "invalid"},    {"x", JsonKind::Invalid, "invalid"},
  };
  for (const Case& c : cases) {
    JsonReader r(c.in);
    // Next is called twice on one reader and must give the same kind both times, so it may not
    // consume anything.
    EXPECT_EQ(r.Next(), c.kind) << c.in;
    EXPECT_EQ(JsonKindName(r.Next()), c.name) << c.in;
  }

  JsonReader r(R"({"a":1,"b":2} )");
  std::string seen;
  // Capture lets the callback read ahead and then puts the reader back: both keys are seen, yet
  // the offset is 0 again and the same object can be skipped from its start.
  errors::Error err = r.Capture([&](JsonReader& r) {
    return r.Obj([&](JsonReader& r, std::string_view key) {
      seen += key;
      return r.Skip();
    });
  });
  EXPECT_FALSE(err);
  EXPECT_EQ(seen, "ab");
  EXPECT_EQ(r.Offset(), 0u);
  EXPECT_EQ(r.Next(), JsonKind::Object);
  EXPECT_FALSE(r.Skip());
  EXPECT_TRUE(r.AtEnd());
}

// The text must be the number and nothing else. Unlike the reader's " -42 " case, a leading space
// is refused at offset 0, and in "12a" the digits are followed by an error at 2.
TEST(JsonReaderTest, ParseUInt64TakesTheWholeText) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"1700000000123456789", "1700000000123456789"},
      {"0", "0"},
      {"", "unexpected EOF"},
      {"-1", "unexpected byte 45 '-' at 0"},
      {"1.5", "unexpected floating point character: unexpected byte 46 '.' at 1"},
      {"01", "digit after leading zero: unexpected byte 49 '1' at 1"},
      {"12a", "unexpected byte 97 'a' at 2"},
      {" 1", "unexpected byte 32 ' ' at 0"},
  };
  for (const Case& c : cases) {
    uint64_t v = 0;
    errors::Error err = JsonReader::ParseUInt64(c.in, v);
    EXPECT_EQ(err ? err.Message() : std::to_string(v), c.want) << c.in;
  }
}

TEST(JsonWriterTest, NumbersAndStrings) {
  struct Case {
    std::string name;
    std::function<void(JsonWriter&)> write;
    std::string want;
  } cases[] = {
      {"zero", [](JsonWriter& w) { w.Float64(0); }, "0"},
      {"fraction", [](JsonWriter& w) { w.Float64(-1.5); }, "-1.5"},
      {"seconds", [](JsonWriter& w) { w.Float64(1700000000.123); }, "1700000000.123"},
      {"small plain", [](JsonWriter& w) { w.Float64(1e-6); }, "0.000001"},
      {"small exponent", [](JsonWriter& w) { w.Float64(1e-7); }, "1e-7"},
      {"tiny exponent", [](JsonWriter& w) { w.Float64(1.5e-300); }, "1.5e-300"},
      {"large plain", [](JsonWriter& w) { w.Float64(1.2345678901234568e20); }, "123456789012345680000"},
      {"large exponent", [](JsonWriter& w) { w.Float64(1e21); }, "1e+21"},
      {"nan", [](JsonWriter& w) { w.Float64(std::nan("")); }, "null"},
      {"infinity", [](JsonWriter& w) { w.Float64(-std::numeric_limits<double>::infinity()); }, "null"},
      {"integers", [](JsonWriter& w) { w.ArrStart(); w.Int(-5); w.UInt(18446744073709551615ull); w.ArrEnd(); },
       "[-5,18446744073709551615]"},
      {"escapes", [](JsonWriter& w) { w.Str("a\"b\\c\n\r\t\b\f\x01/"); }, R"("a\"b\\c\n\r\t\b\f\u0001/")"},
      {"utf-8 kept, invalid replaced", [](JsonWriter& w) { w.Str("\xc3\xa9\xff\xed\xa0\x80"); },
       "\"\xc3\xa9\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"nesting and commas",
       [](JsonWriter& w) {
         // No call here writes a comma. The writer must put one before "b" and "c" and between the
         // array's elements, but none between a name and its value, the raw piece included.
         w.ObjStart();
         w.FieldStart("a");
         w.ArrEmpty();
         w.FieldStart("b");
         w.ArrStart();
         w.ObjStart();
         w.ObjEnd();
         w.Null();
         w.Bool(true);
         w.ArrEnd();
         w.FieldStart("c");
         w.Raw("{\"x\":1}");
         w.ObjEnd();
       },
       R"({"a":[],"b":[{},null,true],"c":{"x":1}})"},
  };
  for (const Case& c : cases) {
    // A new writer per case, since both the buffer and the comma state carry over from one value
    // to the next.
    JsonWriter w;
    c.write(w);
    EXPECT_EQ(w.Bytes(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::lokiapi::json_test
