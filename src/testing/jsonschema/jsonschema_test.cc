/*
 * Runs CheckSchema, Validate and Sample over tables of small schemas, and pins the exact wording
 * of one failure. The three lean on each other: Validate takes only schemas that CheckSchema
 * accepts, so its test asserts that first, and each sample goes back to Validate with the schema
 * it came from. A loop at the end of each table test walks the rows and puts the row's name in the
 * failure message, so covering another rule usually takes only another row.
 */
#include "testing/jsonschema/jsonschema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvix::jsonschema {
namespace {

using nlohmann::json;

// One problem per line, for failure messages; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Each keyword refuses what it must and lets the rest pass, including
// values of kinds the keyword does not speak of.
TEST(JSONSchema, Validate) {
  struct Case {
    std::string name;
    json schema;
    std::vector<json> valid;
    // Each of these must give at least one failure. The list is empty where the schema refuses
    // nothing, as in the format row.
    std::vector<json> invalid;
  };
  // The largest signed 64-bit integer, which a double cannot hold: it would round to
  // 9223372036854775808. The rows that use it want it taken as an integer and as equal to the same
  // maximum.
  const json big = json::parse("9223372036854775807");
  // Some rows turn on a fine point. 2.0 is an integer, 3.0 equals const 3, and 1 and 1.0 are
  // duplicates. Three two-byte characters have length 3, not 6, and so fit maxLength 3. "items"
  // governs only what follows prefixItems, so [1,"a"] passes and [1,2] fails. An object with both
  // a and b fits two oneOf branches and is refused. "~1" in a reference stands for "/", so
  // "#/$defs/a~1b" finds the key "a/b".
  const std::vector<Case> cases = {
      {"true and false", json::parse(R"({"properties":{"a":true,"b":false}})"), {json::object(), {{"a", 1}}},
       {{{"b", 1}}}},
      {"type", {{"type", "integer"}}, {1, 2.0, big}, {1.5, "1", nullptr, true}},
      {"type list", {{"type", {"string", "null"}}}, {"x", nullptr}, {0, json::array()}},
      {"number is any number", {{"type", "number"}}, {1, 1.5}, {"1"}},
      {"enum and const", json::parse(R"({"properties":{"e":{"enum":["A","B"]},"c":{"const":3}}})"),
       {{{"e", "B"}, {"c", 3.0}}}, {{{"e", "C"}}, {{"c", 4}}}},
      {"bounds apply to numbers only", json::parse(R"({"minimum":0,"maximum":9223372036854775807})"),
       {0, big, "-5"}, {-1, -0.5}},
      {"exclusive bounds", json::parse(R"({"exclusiveMinimum":0,"exclusiveMaximum":2})"), {1, 1.5}, {0, 2}},
      {"multipleOf", json::parse(R"({"multipleOf":2})"), {4, -2}, {3}},
      {"string lengths count characters", json::parse(R"({"minLength":2,"maxLength":3})"),
       {"ab", "\xc3\xa9\xc3\xa9\xc3\xa9", 7}, {"a", "abcd"}},
      {"pattern searches", json::parse(R"({"pattern":"b+"})"), {"abbc", 1}, {"ac"}},
      {"anchored pattern", json::parse(R"({"pattern":"^-?[0-9]+$"})"), {"-12"}, {"12a", "1.5"}},
      {"items", json::parse(R"({"items":{"type":"string"},"minItems":1,"maxItems":2})"), {{"a"}, {"a", "b"}},
       {json::array(), {"a", 1}, {"a", "b", "c"}}},
      {"prefixItems", json::parse(R"({"prefixItems":[{"type":"integer"}],"items":{"type":"string"}})"),
       {{1, "a"}, json::array()}, {{"a"}, {1, 2}}},
      {"uniqueItems", json::parse(R"({"uniqueItems":true})"), {{1, 2}}, {{1, 1.0}, {json::object(), json::object()}}},
      {"required and closed objects",
       json::parse(R"({"type":"object","properties":{"a":{"type":"string"}},"required":["a"],"additionalProperties":false})"),
       {{{"a", "x"}}}, {json::object(), {{"a", 1}}, {{"a", "x"}, {"b", 1}}}},
      {"additionalProperties as a schema",
       json::parse(R"({"additionalProperties":{"type":"string"},"minProperties":1,"maxProperties":2})"),
       {{{"k", "v"}}}, {{{"k", 1}}, json::object(), {{"a", "1"}, {"b", "2"}, {"c", "3"}}}},
      {"patternProperties and propertyNames",
       json::parse(R"({"patternProperties":{"^n_":{"type":"number"}},"propertyNames":{"maxLength":3}})"),
       {{{"n_1", 1}, {"x", "y"}}}, {{{"n_1", "one"}}, {{"long", 1}}}},
      {"dependentRequired", json::parse(R"({"dependentRequired":{"a":["b"]}})"), {{{"a", 1}, {"b", 2}}, {{"b", 1}}},
       {{{"a", 1}}}},
      {"allOf", json::parse(R"({"allOf":[{"minimum":1},{"maximum":2}]})"), {1, 2}, {0, 3}},
      {"anyOf", json::parse(R"({"anyOf":[{"type":"integer"},{"type":"string","pattern":"^[0-9]+$"}]})"), {1, "12"},
       {"x", 1.5}},
      {"oneOf is exactly one",
       json::parse(R"({"oneOf":[{"required":["a"]},{"required":["b"]}]})"), {{{"a", 1}}, {{"b", 1}}},
       {json::object(), {{"a", 1}, {"b", 1}}}},
      {"not", json::parse(R"({"not":{"required":["a"]}})"), {json::object()}, {{{"a", 1}}}},
      {"if then else", json::parse(R"({"if":{"required":["a"]},"then":{"required":["b"]},"else":{"maxProperties":0}})"),
       {{{"a", 1}, {"b", 1}}, json::object()}, {{{"a", 1}}, {{"c", 1}}}},
      {"references", json::parse(R"({"$defs":{"a/b":{"type":"string"}},"properties":{"x":{"$ref":"#/$defs/a~1b"}}})"),
       {{{"x", "s"}}}, {{{"x", 1}}}},
      {"format and x- keywords assert nothing",
       json::parse(R"({"format":"date-time","x-tarvix-input":"request","readOnly":true})"), {"not a date", 1}, {}},
  };
  for (const Case& c : cases) {
    // Validate may be called only with a schema that CheckSchema accepts, so an unsound row ends
    // the test here instead of giving meaningless results below.
    ASSERT_TRUE(CheckSchema(c.schema).empty()) << c.name << ":\n" << Joined(CheckSchema(c.schema));
    for (const json& v : c.valid) EXPECT_TRUE(Validate(c.schema, v).empty()) << c.name << ": " << v.dump() << "\n" << Joined(Validate(c.schema, v));
    // Asks only that something is reported, not what; the next test pins the text.
    for (const json& v : c.invalid) EXPECT_FALSE(Validate(c.schema, v).empty()) << c.name << ": " << v.dump();
  }
}

// The pointer follows the instance, not the schema: the broken rule sits at
// /properties/spec/properties/size/minimum, but the message names /spec/size. The whole vector is
// compared, so a second message would fail too.
TEST(JSONSchema, FailuresNameTheirPlace) {
  const json schema = json::parse(R"({"properties":{"spec":{"properties":{"size":{"minimum":1}}}}})");
  EXPECT_EQ(Validate(schema, json::parse(R"({"spec":{"size":0}})")), std::vector<std::string>{"/spec/size: 0 is not >= 1"});
}

TEST(JSONSchema, CheckSchema) {
  struct Case {
    std::string name;
    std::string schema;
    std::string problem;  // a part of the only problem; empty: sound
  };
  // Each unsound row holds a single mistake. Pointers here lead into the schema, so a misspelt
  // keyword two levels down is named as /properties/a/minimun. The sound row also shows that an
  // "x-" keyword may hold a value of any shape, here an object.
  const std::vector<Case> cases = {
      {"sound", R"({"$schema":"https://json-schema.org/draft/2020-12/schema","type":"object",
                    "properties":{"a":{"$ref":"#/$defs/A"}},"$defs":{"A":{"anyOf":[{"type":"string"}]}},
                    "x-anything":{"goes":1}})",
       ""},
      {"unknown keyword", R"({"properties":{"a":{"minimun":1}}})", "/properties/a/minimun: unknown keyword"},
      {"keyword of an older draft", R"({"definitions":{}})", "/definitions: unknown keyword"},
      {"not a schema", R"({"items":3})", "/items: a schema is an object or a boolean"},
      {"unknown type", R"({"type":"int"})", "unknown type"},
      {"repeated type", R"({"type":["string","string"]})", "/type: a type name"},
      {"negative length", R"({"minLength":-1})", "/minLength: a non-negative integer"},
      {"fractional count", R"({"maxItems":1.5})", "/maxItems: a non-negative integer"},
      {"zero multipleOf", R"({"multipleOf":0})", "/multipleOf: a number above zero"},
      {"empty anyOf", R"({"anyOf":[]})", "/anyOf: a non-empty array"},
      {"repeated required", R"({"required":["a","a"]})", "/required: an array of distinct strings"},
      {"bad pattern", R"({"pattern":"(a"})", "/pattern: a pattern that does not compile"},
      {"dangling reference", R"({"$ref":"#/$defs/missing"})", "/$ref: does not resolve"},
      {"string-valued bound", R"({"maximum":"9"})", "/maximum: a number"},
      {"readOnly must be a boolean", R"({"readOnly":"yes"})", "/readOnly: a boolean"},
  };
  for (const Case& c : cases) {
    const auto problems = CheckSchema(json::parse(c.schema));
    if (c.problem.empty()) {
      EXPECT_TRUE(problems.empty()) << c.name << ":\n" << Joined(problems);
      continue;
    }
    // Exactly one problem: a mistake must not be reported twice or set off others. This has to be
    // an ASSERT, since the next line reads problems[0], which does not exist in an empty list.
    ASSERT_EQ(problems.size(), 1u) << c.name << ":\n" << Joined(problems);
    // Looks for a part of the text, so wording outside that part can change without touching the
    // table.
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.name << ": " << problems[0];
  }
}

TEST(JSONSchema, Sample) {
  struct Case {
    std::string name;
    std::string schema;
    std::string want;
  };
  // Number rows expect the fitting value nearest zero: 0 without bounds, 1 above an exclusive
  // minimum of 0, 5 for a minimum of 5, -1 for -3 to -1. A default wins only when it fits: 7 is
  // kept with minimum 5, 1 is dropped. In the anyOf row an integer sample of 0 would break the
  // outer minimum of 2, while "a" is no number and escapes it, so the second branch is used. The
  // group row fills x alone, because x and y together would match both oneOf branches.
  const std::vector<Case> cases = {
      {"empty schema", R"({})", R"("any")"},
      {"first enum value", R"({"type":"string","enum":["B","A"]})", R"("B")"},
      {"a default that fits", R"({"type":"integer","default":7,"minimum":5})", "7"},
      {"a default that does not fit", R"({"type":"integer","default":1,"minimum":5})", "5"},
      {"lowest number in bounds", R"({"type":"integer","minimum":-3,"maximum":-1})", "-1"},
      {"zero when it fits", R"({"type":"number"})", "0"},
      {"above an exclusive minimum", R"({"type":"integer","exclusiveMinimum":0})", "1"},
      {"a string that fits the pattern", R"({"type":"string","pattern":"^[0-9]+$"})", R"("0")"},
      {"a string long enough", R"({"type":"string","minLength":25})", R"("aaaaaaaaaaaaaaaaaaaaaaaaa")"},
      {"shortest list", R"({"type":"array","minItems":2,"items":{"type":"boolean"}})", "[false,false]"},
      {"required members only",
       R"({"type":"object","properties":{"a":{"type":"string"},"b":{"type":"integer"}},"required":["b"]})",
       R"({"b":0})"},
      {"one member of a group", R"({"type":"object","properties":{"x":{"type":"string"},"y":{"type":"string"}},
                                   "allOf":[{"oneOf":[{"required":["x"]},{"required":["y"]}]}]})",
       R"({"x":"a"})"},
      {"first branch whose sample fits", R"({"anyOf":[{"type":"integer"},{"type":"string"}],"minimum":2})", R"("a")"},
      {"through a reference", R"({"$ref":"#/$defs/T","$defs":{"T":{"type":"string","enum":["Z"]}}})", R"("Z")"},
  };
  for (const Case& c : cases) {
    const json schema = json::parse(c.schema);
    const json got = Sample(schema);
    // Compares JSON values, not text, so member order and spacing in want do not matter.
    EXPECT_EQ(got, json::parse(c.want)) << c.name << ": " << got.dump();
    // Checks the row as well as the sampler: a want that breaks its own schema fails here even
    // when Sample returns exactly that.
    EXPECT_TRUE(Validate(schema, got).empty()) << c.name << ":\n" << Joined(Validate(schema, got));
  }
}

}  // namespace
}  // namespace tarvix::jsonschema
