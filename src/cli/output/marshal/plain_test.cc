/*
 * Compares the three plain-value printers with exact expected strings. JSON and YAML share the
 * value from Record, so the same nested data shows how the two layouts differ. The Text helper
 * folds success and failure into one string, which lets error cases sit in the same tables as
 * ordinary ones.
 */
#include "cli/output/marshal/plain.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace tarvix::marshal {
namespace {

using json = nlohmann::json;

// The prefix keeps a failure from matching the expected output of a successful case.
std::string Text(const Result<std::string>& r) {
  return r.ok() ? *r : "error: " + r.error().Message();
}

// The keys are listed out of order on purpose for the tests: this JSON type sorts them, so count
// comes first in the output and ratio last.
json Record() {
  return json{
      {"name", "web<1>&co"},
      {"ids", json::array({"a", "b"})},
      {"count", 3},
      {"ratio", 0.25},
      {"nested", json{{"ok", true}, {"none", nullptr}, {"list", json::array({json{{"k", "v"}}})}}},
      {"empty", json::array()}};
}

// The largest uint64_t must keep all its digits. The lone \xff byte is not valid UTF-8 and comes
// out as the three bytes of U+FFFD.
TEST(PlainTest, JSON) {
  struct Case {
    std::string name;
    json value;
    std::string want;
  };
  const Case cases[] = {
      {"record on one line, keys sorted, HTML characters escaped", Record(),
       R"({"count":3,"empty":[],"ids":["a","b"],"name":"web\u003c1\u003e\u0026co",)"
       R"("nested":{"list":[{"k":"v"}],"none":null,"ok":true},"ratio":0.25})"},
      {"list of IDs", json::array({"id-1", "id-2"}), R"(["id-1","id-2"])"},
      {"plain string", "text", R"("text")"},
      {"large numbers", json::array({std::numeric_limits<uint64_t>::max(), 1e21, -1e-7}),
       R"([18446744073709551615,1e+21,-1e-7])"},
      {"invalid UTF-8 replaced", "a\xff", "\"a\xEF\xBF\xBD\""},
      {"not a number", std::numeric_limits<double>::quiet_NaN(),
       "error: unsupported plain value: nan"},
      {"binary", json::binary({1, 2}), "error: unsupported plain value of type binary"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(PlainToJSON(c.value)), c.want) << c.name;
}

// Leaves the indent argument out, so the default of four applies. The string "true" needs quotes
// to stay a string, and 2.0 prints as 2.
TEST(PlainTest, YAML) {
  struct Case {
    std::string name;
    json value;
    std::string want;
  };
  const Case cases[] = {
      {"record indented by four", Record(),
       "count: 3\n"
       "empty: []\n"
       "ids:\n"
       "    - a\n"
       "    - b\n"
       "name: web<1>&co\n"
       "nested:\n"
       "    list:\n"
       "        - k: v\n"
       "    none: null\n"
       "    ok: true\n"
       "ratio: 0.25\n"},
      {"list of IDs", json::array({"id-1", "id-2"}), "- id-1\n- id-2\n"},
      {"empty list", json::array(), "[]\n"},
      {"string that reads as a boolean", "true", "\"true\"\n"},
      {"floats", json::array({1e6, std::numeric_limits<double>::infinity(), 2.0}),
       "- 1e+06\n- .inf\n- 2\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(PlainToYAML(c.value)), c.want) << c.name;
}

// The list case shows that the form is ambiguous: two elements, "a" and "b c", print like three.
TEST(PlainTest, Text) {
  struct Case {
    std::string name;
    json value;
    std::string want;
  };
  const Case cases[] = {
      {"list", json::array({"a", "b c"}), "[a b c]"},
      {"record", json{{"k", 1}, {"j", json::array({true, nullptr, 2.5})}},
       "map[j:[true <nil> 2.5] k:1]"},
      {"string as it is", "x\ny", "x\ny"},
      {"null", nullptr, "<nil>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(PlainToText(c.value)), c.want) << c.name;
}

}  // namespace
}  // namespace tarvix::marshal
