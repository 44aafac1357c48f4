/*
 * Runs the JSON readers over texts held in memory and pins down the documents, the member texts
 * and the refusals, each refusal with its line and column. Malformed texts go through both
 * CheckSyntax, which builds no document, and Parse, and the two must answer in the same words.
 * MemberTexts is checked against slices of the original text, and CheckUniqueKeys only on texts
 * that CheckSyntax has accepted first.
 */
#include "base/jsontext/parse.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvix::jsontext {
namespace {

// The secret stands where the reader stops: in the refusal no byte of it
// may show, only the place and the kind of fault.
constexpr std::string_view kSecret = "SECRETtv1payload";

TEST(JSONTextParseTest, RefusesInItsOwnWordsWithoutQuotingTheText) {
  struct Case {
    const char* name;
    std::string text;
    std::string wantErr;
  };
  const std::string s(kSecret);
  // Columns count from 1. kSecret has 16 characters, so in "cut after a key" the brace, two quotes
  // and the key fill columns 1 to 19 and the text ends at 20. A lone carriage return starts a new
  // line, and a byte order mark takes up no column. The out-of-range number is refused while it is
  // being converted, which CheckSyntax does too even though it keeps no document.
  const Case cases[] = {
      {"cut inside a string", "{\"key\": \"" + s, "line 1, column 9: the string that starts here has no closing quote"},
      {"cut after a key", "{\"" + s + "\"", "line 1, column 20: expected ':', found the end of the text"},
      {"control character in a string", "{\"a\": \"" + s + "\x01\"}",
       "line 1, column 24: a control character (a line break, a tab) must be escaped inside a string"},
      {"raw line break in a string, on a later line", "{\n  \"key\": \"-----BEGIN\n" + s + "\"\n}",
       "line 2, column 21: a control character (a line break, a tab) must be escaped inside a string"},
      {"missing comma between members", "{\n  \"a\": \"" + s + "\"\n  \"b\": 2\n}",
       "line 3, column 3: expected ',' or '}', found a string"},
      // A fault stands at the character that is wrong, not where its
      // object starts.
      {"a comma before the end of an object", "{\"a\": true,}", "line 1, column 12: expected a string, found '}'"},
      {"a comma before the end of a nested object",
       "{\"subject-credentials\": {\"alg\": \"RS256\", \"private-key\": \"" + s + "\",}}",
       "line 1, column 76: expected a string, found '}'"},
      {"a comma before the end of a list", "[1, 2,]", "line 1, column 7: expected a value, found ']'"},
      {"a bare word", "{\"a\": " + s + "}", "line 1, column 7: expected a value, found a word without quotes"},
      {"a single-quoted string", "{'" + s + "': 1}",
       "line 1, column 2: expected a string or '}', found a single quote (JSON strings take double quotes)"},
      {"empty text", "", "line 1, column 1: expected a value, found the end of the text"},
      {"text after the value", "{\"a\": 1} " + s,
       "line 1, column 10: expected the end of the text, found a word without quotes"},
      {"a number out of range", "{\"a\": 1e999}", "line 1, column 7: a number is out of range"},
      {"a number with a leading zero", "[01]", "line 1, column 2: invalid number: a number does not start with 0"},
      {"an invalid escape", "[\"" + s + "\\q\"]", "line 1, column 19: invalid escape in a string"},
      {"a lone surrogate escape", "[\"\\udc00\"]",
       "line 1, column 3: the escape is the second half of a surrogate pair without the first"},
      {"bytes that are no UTF-8 in a string", "[\"" + s + "\xff\"]", "line 1, column 19: invalid UTF-8 in a string"},
      {"a line break on its own", "{\r\"a\" 1}", "line 2, column 5: expected ':', found a number"},
      {"byte order mark", "\xEF\xBB\xBF{\"a\" 1}", "line 1, column 6: expected ':', found a number"},
      {"too deep", std::string(401, '['), "line 1, column 401: the document nests too deeply"},
  };
  for (const Case& c : cases) {
    const Error err = CheckSyntax(c.text);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
    // Looks for the start of kSecret on its own, so a message that began to quote it would fail
    // even if the expected text were changed to match.
    EXPECT_EQ(err.Message().find("SECRET"), std::string::npos) << c.name;
    auto doc = Parse(c.text);
    ASSERT_FALSE(doc.ok()) << c.name;
    EXPECT_EQ(doc.error().Message(), c.wantErr) << c.name;
  }
}

TEST(JSONTextParseTest, ReadsDocuments) {
  auto doc = Parse("{\"b\": [1, \"x\"], \"a\": {\"c\": null}}");
  ASSERT_TRUE(doc.ok()) << doc.error().Message();
  // nlohmann::json sorts its keys, so "a" comes before "b" here; ordered_json below keeps the
  // order of the text.
  EXPECT_EQ(doc->dump(), R"({"a":{"c":null},"b":[1,"x"]})");
  auto ordered = ParseOrdered("{\"b\": 1, \"a\": 2, \"b\": 3}");
  ASSERT_TRUE(ordered.ok());
  EXPECT_EQ(ordered->dump(), R"({"b":3,"a":2})") << "of a key given twice the last value counts, in its first place";
  // An Error tests false when there is none, so this expects the text to be accepted. Together
  // with the 401 brackets refused above, it fixes the default depth limit at exactly 400.
  EXPECT_FALSE(CheckSyntax(std::string(400, '[') + std::string(400, ']')));
  // Without a bound a deep document is read without running out of stack.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // CheckSyntax stores no values, so this exercises the reader's own handling of depth without
  // building a deep document.
  EXPECT_FALSE(CheckSyntax(deep, ParseOptions{.maxDepth = std::numeric_limits<int>::max()}));

  struct Number {
    std::string text;
    nlohmann::json want;
  };
  const Number numbers[] = {
      {"-9223372036854775808", nlohmann::json(std::numeric_limits<int64_t>::min())},
      {"18446744073709551615", nlohmann::json(std::numeric_limits<uint64_t>::max())},
      {"18446744073709551616", nlohmann::json(18446744073709551616.0)},
      {"-0", nlohmann::json(int64_t{0})},
      {"1e2", nlohmann::json(100.0)},
      {"1e-400", nlohmann::json(0.0)},
      {"\"caf\u00e9 \\u2713\\ud83d\\ude00\"", nlohmann::json("caf\u00e9 \u2713\U0001F600")},
  };
  for (const Number& n : numbers) {
    auto got = Parse(n.text);
    ASSERT_TRUE(got.ok()) << n.text << ": " << got.error().Message();
    EXPECT_EQ(*got, n.want) << n.text;
    // The library's == compares numbers across types, so 100 equals 100.0; only the type check
    // tells an integer from a double.
    EXPECT_EQ(got->type(), n.want.type()) << n.text;
  }
}

TEST(JSONTextParseTest, FirstValueLeavesTheRestUnread) {
  // By default the trailing words would be refused, as the "text after the value" case shows.
  auto doc = Parse("{\"access_token\": \"t\"} trailing words", ParseOptions{.firstValue = true});
  ASSERT_TRUE(doc.ok()) << doc.error().Message();
  EXPECT_EQ((*doc)["access_token"], "t");
  // The option excuses only what follows the first value; a value cut short is still an error,
  // placed at the opening quote in column 18.
  auto cut = Parse("{\"access_token\": \"t", ParseOptions{.firstValue = true});
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().Message(), "line 1, column 18: the string that starts here has no closing quote");
}

// The text of a member of every item of a list, exactly as written.
TEST(JSONTextParseTest, MemberTexts) {
  using Texts = std::vector<std::optional<std::string>>;
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> path;
    Texts want;
  };
  // Texts are slices of the input, so the 30-digit number, "1e2" and the spaces in "[ 1,2 ]"
  // survive where a parsed document would lose them. Every item gets an entry, so the bare 5
  // yields nullopt and positions still match the list. When a key on the path is given again, the
  // earlier results are dropped: the second "r" holds no list, so nothing is left. An empty path
  // means the top-level value itself is the list.
  const Case cases[] = {
      {"as written", R"({"r": {"l": [{"p": {"b": 123456789012345678901234567890, "a": 1e2}}, {"p": [ 1,2 ]}]}})",
       {"r", "l"}, Texts{R"({"b": 123456789012345678901234567890, "a": 1e2})", "[ 1,2 ]"}},
      {"scalars, and items without the member", R"({"l": [{"p": "x\u00e9"}, {"q": 1}, 5, {"p": null}]})", {"l"},
       Texts{R"("x\u00e9")", std::nullopt, std::nullopt, "null"}},
      {"a member given twice: the last", R"({"l": [{"p": 1, "p": {"x": [2]}}]})", {"l"}, Texts{R"({"x": [2]})"}},
      {"a list given twice: the last", R"({"l": [{"p": 1}, {"p": 2}], "l": [{"p": 3}]})", {"l"}, Texts{"3"}},
      {"a list replaced by another value", R"({"r": {"l": [{"p": 1}]}, "r": {}})", {"r", "l"}, Texts{}},
      {"members of the same name elsewhere", R"({"p": 0, "x": {"l": [{"p": 1}]}, "l": [{"z": {"p": 2}}]})", {"l"},
       Texts{std::nullopt}},
      {"no list there", R"({"l": {"p": 1}})", {"l"}, Texts{}},
      {"a list at the top", R"([{"p": true}])", {}, Texts{"true"}},
  };
  for (const Case& c : cases) {
    auto got = MemberTexts(c.text, c.path, "p");
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
  // A syntax error discards whatever was collected and comes back in place of the list.
  auto refused = MemberTexts("{\"l\": [}", {"l"}, "p");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Message(), "line 1, column 8: expected a value, found '}'");
}

// Keys are the same when their texts are once read; the places count from
// after a byte order mark, as the reader's refusals do.
TEST(JSONTextParseTest, CheckUniqueKeys) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // empty: every key once
  };
  const Case cases[] = {
      {"distinct keys at every depth", R"({"a": {"a": [ {"a": 1}, {"a": "}"} ]}, "b": ["a", "a"], "c": "\""})", ""},
      {"a value that is no object", R"([1, "x", null])", ""},
      {"a member of the root", "{\n  \"auths\": {},\n  \"credHelpers\": {\"a.example\": \"x\"},\n  \"credHelpers\": {}\n}",
       "field credHelpers: given twice (first at line 3, column 3) at line 4, column 3"},
      {"an escape that reads as the same key", R"({"helpers": {"ab": 1, "a\u0062": 2}})",
       "field helpers.ab: given twice (first at line 1, column 14) at line 1, column 23"},
      {"inside a list", R"({"list": [{}, {"k": 1, "k": 2}]})",
       "field list[1].k: given twice (first at line 1, column 16) at line 1, column 24"},
      {"after a byte order mark", "\xEF\xBB\xBF{\"a.b\": 1, \"a.b\": 2}",
       "field [\"a.b\"]: given twice (first at line 1, column 2) at line 1, column 12"},
  };
  for (const Case& c : cases) {
    // CheckUniqueKeys expects text that is already known to be valid JSON, so a faulty row stops
    // the test here.
    ASSERT_FALSE(CheckSyntax(c.text)) << c.name;
    const Error err = CheckUniqueKeys(c.text);
    // No error becomes an empty string, so one comparison covers accepted and refused texts.
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::jsontext
