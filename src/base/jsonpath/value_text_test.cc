/*
 * Checks the text of values built directly in memory, first numbers at the edges of their types,
 * then strings alone and inside containers. Both tests go through AppendText, which reaches
 * AppendJson for everything but a top-level string.
 */
#include "base/jsonpath/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvix::jsonpath {
namespace {

using json = nlohmann::json;

struct TextCase {
  std::string name;
  json value;
  std::string want;
};

// Values a parsed document cannot hold but a caller's json can.
TEST(JsonPathValueTextTest, Numbers) {
  // 9007199254740992 is 2^53, the last whole double printed as an integer; 2^54 already takes the
  // exponent form.
  const std::vector<TextCase> cases = {
      {"int64 minimum", json(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {"uint64 maximum", json(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {"whole double", json(-3.0), "-3"},
      {"largest exact whole double", json(9007199254740992.0), "9007199254740992"},
      {"whole double past exact range", json(18014398509481984.0), "1.8014398509481984e+16"},
      {"huge double", json(1e300), "1e+300"},
      {"fraction", json(0.1), "0.1"},
      {"not a number", json(std::nan("")), "null"},
      {"infinity", json(std::numeric_limits<double>::infinity()), "null"},
  };
  for (const TextCase& c : cases) {
    // A fresh string per case, because AppendText adds to what it is given.
    std::string got;
    AppendText(got, c.value);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(JsonPathValueTextTest, StringsRawAloneEscapedInJson) {
  // The same byte FF stays as it is in a lone string but becomes EF BF BD, the UTF-8 form of
  // U+FFFD, inside an array.
  const std::vector<TextCase> cases = {
      {"raw string keeps bytes", json("a\"b\n\xFF"), "a\"b\n\xFF"},
      {"string in array escaped, bad UTF-8 replaced", json::array({"a\"b\n\xFF", "\x01"}),
       "[\"a\\\"b\\n\xEF\xBF\xBD\",\"\\u0001\"]"},
      {"non-ASCII kept", json::array({"\xC3\xA9"}), "[\"\xC3\xA9\"]"},
      {"keys escaped", json::object({{"k\"", json::object({{"x", nullptr}})}}),
       "{\"k\\\"\":{\"x\":null}}"},
  };
  for (const TextCase& c : cases) {
    std::string got;
    AppendText(got, c.value);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::jsonpath
