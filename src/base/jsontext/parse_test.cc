#include "base/jsontext/parse.h"

#include <gtest/gtest.h>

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
  const Case cases[] = {
      {"cut inside a string", "{\"key\": \"" + s, "line 1, column 26: invalid string: missing closing quote"},
      {"cut after a key", "{\"" + s + "\"", "line 1, column 20: unexpected end of the text; expected ':'"},
      {"control character in a string", "{\"a\": \"" + s + "\x01\"}",
       "line 1, column 24: invalid string: control character U+0001 (SOH) must be escaped to \\u0001"},
      {"raw line break in a string, on a later line", "{\n  \"key\": \"-----BEGIN\n" + s + "\"\n}",
       "line 2, column 21: invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n"},
      {"missing comma between members", "{\n  \"a\": \"" + s + "\"\n  \"b\": 2\n}",
       "line 3, column 3: unexpected string literal; expected '}'"},
      {"a bare word", "{\"a\": " + s + "}", "line 1, column 7: invalid literal"},
      {"empty text", "", "line 1, column 1: unexpected end of the text; expected a value"},
      {"text after the value", "{\"a\": 1} " + s, "line 1, column 10: invalid literal; expected the end of the text"},
      {"a number out of range", "{\"a\": 1e999}", "line 1, column 7: a number is out of range"},
      {"byte order mark", "\xEF\xBB\xBF{\"a\" 1}", "line 1, column 6: unexpected number literal; expected ':'"},
      {"too deep", std::string(1001, '['), "the document nests deeper than 1000 levels"},
  };
  for (const Case& c : cases) {
    const Error err = CheckSyntax(c.text);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
    EXPECT_EQ(err.Message().find("SECRET"), std::string::npos) << c.name;
    auto doc = Parse(c.text);
    ASSERT_FALSE(doc.ok()) << c.name;
    EXPECT_EQ(doc.error().Message(), c.wantErr) << c.name;
  }
}

TEST(JSONTextParseTest, ReadsDocuments) {
  auto doc = Parse("{\"b\": [1, \"x\"], \"a\": {\"c\": null}}");
  ASSERT_TRUE(doc.ok()) << doc.error().Message();
  EXPECT_EQ(doc->dump(), R"({"a":{"c":null},"b":[1,"x"]})");
  auto ordered = ParseOrdered("{\"b\": 1, \"a\": 2}");
  ASSERT_TRUE(ordered.ok());
  EXPECT_EQ(ordered->dump(), R"({"b":1,"a":2})");
  EXPECT_FALSE(CheckSyntax(std::string(1000, '[') + std::string(1000, ']')));
}

TEST(JSONTextParseTest, FirstValueLeavesTheRestUnread) {
  auto doc = Parse("{\"access_token\": \"t\"} trailing words", ParseOptions{.firstValue = true});
  ASSERT_TRUE(doc.ok()) << doc.error().Message();
  EXPECT_EQ((*doc)["access_token"], "t");
  auto cut = Parse("{\"access_token\": \"t", ParseOptions{.firstValue = true});
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().Message(), "line 1, column 20: invalid string: missing closing quote");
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
    ASSERT_FALSE(CheckSyntax(c.text)) << c.name;
    const Error err = CheckUniqueKeys(c.text);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::jsontext
