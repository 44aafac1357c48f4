/*
 * Checks the masks read from JSON and YAML documents. The same content in both formats must give
 * the same leaf paths; YAML also has cases of its own for keys that are not text, aliases and
 * unreadable bytes. Error tests compare the message, which starts with the step that failed.
 */
#include "sdk/proto/fieldmask/mask/document.h"

#include <gtest/gtest.h>

#include "base/yaml/testing_documents.h"
#include "sdk/proto/fieldmask/mask/mask_testing.h"

namespace tarvix::mask {
namespace {

using testing::T;

TEST(DocumentTest, LeafPaths) {
  struct Case {
    std::string name;
    std::string json;
    std::string yaml;
    std::string want;
  };
  // In "mixed", e adds nothing because an empty object under a key has no leaf, while the empty
  // object in f still occupies index 0 and gives f.0. A document that is a lone scalar has the
  // empty path, hence the empty mask. Indexes print in bytewise order, so 10 comes before 2.
  const Case cases[] = {
      {"mixed", R"({"a": 1, "b": {"c": true, "d": [5, 6]}, "e": {}, "f": [{}], "g": null})",
       "a: 1\nb:\n  c: true\n  d: [5, 6]\ne: {}\nf: [{}]\ng: null\n", "a,b.(c,d.(0,1)),f.0,g"},
      {"scalar", "7", "7", ""},
      {"null", "null", "~", ""},
      {"empty object", "{}", "{}", ""},
      {"empty list", "[]", "[]", ""},
      {"list of empty list", "[[]]", "[[]]", "0"},
      {"empty list under a key", R"({"a": []})", "a: []", ""},
      {"indexes", "[1,2,3,4,5,6,7,8,9,10,11]", "[1,2,3,4,5,6,7,8,9,10,11]", "0,1,10,2,3,4,5,6,7,8,9"},
      {"the keys a merge key brings", R"({"b": {"c": 1, "d": 2}, "x": {"e": 3, "c": 1, "d": 2}})",
       "b: &b {c: 1, d: 2}\nx: {<<: *b, e: 3}\n", "b.(c,d),x.(c,d,e)"},
      {"keys that need quotes", R"({"app.io/name": {"": 1}})", "app.io/name: {\"\": 1}", R"("app.io/name"."")"},
      {"keys with escapes", R"({"k\u0085": {"\u00a0": 1}})", "\"k\\N\": {\"\\_\": 1}", "\"k\xC2\x85\".\"\xC2\xA0\""},
      {"keys with escapes in UTF-16", R"({"k\u0085": {"\u00a0": 1}})",
       yamldoc::testing::WideText("\"k\\N\": {\"\\_\": 1}", 2, true), "\"k\xC2\x85\".\"\xC2\xA0\""},
  };
  for (const auto& c : cases) {
    auto fromJSON = ParseJSON(c.json);
    ASSERT_TRUE(fromJSON.ok()) << c.name << ": " << fromJSON.error().Message();
    EXPECT_EQ(T(*fromJSON), c.want) << "json " << c.name;
    auto fromYAML = ParseYAML(c.yaml);
    ASSERT_TRUE(fromYAML.ok()) << c.name << ": " << fromYAML.error().Message();
    EXPECT_EQ(T(*fromYAML), c.want) << "yaml " << c.name;
  }
}

TEST(DocumentTest, YAMLKeysThatAreNotText) {
  struct Case {
    std::string yaml;
    std::string want;
  };
  // One key that is not text turns its whole mapping into a leaf, so "a: {1: x}" gives "a" and not
  // "a.1". Quotes or !!str make the same key text; 1a and yes are text already.
  const Case cases[] = {
      {"a: {1: x}", "a"},
      {"a: {true: x}", "a"},
      {"a: {0x1f: x}", "a"},
      {"a: {1.5e3: x}", "a"},
      {"a: {~: x}", "a"},
      {"a: {[k]: x}", "a"},
      {"a: {'1': x, b: y}", "a.(1,b)"},
      {"a: {!!str 1: x}", "a.1"},
      {"a: {1a: x, yes: y}", "a.(1a,yes)"},
      {"first: 1\n---\nsecond: 2\n", "first"},
  };
  for (const auto& c : cases) {
    auto m = ParseYAML(c.yaml);
    ASSERT_TRUE(m.ok()) << c.yaml << ": " << m.error().Message();
    EXPECT_EQ(T(*m), c.want) << c.yaml;
  }
}

TEST(DocumentTest, Errors) {
  auto badJSON = ParseJSON("{\"a\": ");
  ASSERT_FALSE(badJSON.ok());
  // rfind with position 0 finds the prefix only at the start of the message.
  EXPECT_EQ(badJSON.error().Message().rfind("json unmarshal: ", 0), 0u);
  auto badYAML = ParseYAML("a: [1, 2");
  ASSERT_FALSE(badYAML.ok());
  EXPECT_EQ(badYAML.error().Message().rfind("yaml unmarshal: ", 0), 0u);

  // The innermost of 1001 lists lies under 1000 keys, where the walk stops and the merge fails.
  // With 1000 lists the longest path has 999 keys, which still fits.
  std::string deep = std::string(1001, '[') + std::string(1001, ']');
  auto tooDeep = ParseJSON(deep);
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error().Message().rfind("merge mask and field path: 0:C 0: 0: ", 0), 0u);
  EXPECT_TRUE(errors::Is(tooDeep.error(), ErrRecursionTooDeep()));
  EXPECT_TRUE(ParseJSON(std::string(1000, '[') + std::string(1000, ']')).ok());

  // Nine levels of ten aliases each describe 10^9 leaves in a few hundred bytes.
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 9; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + prev;
    for (int j = 1; j < 10; ++j) bomb += ", " + prev;
    bomb += "]\n";
  }
  // The text is 570 bytes, so the walk may visit 100000 + 64 * 570 = 136480 nodes, far fewer than
  // the aliases describe.
  auto exploded = ParseYAML(bomb);
  ASSERT_FALSE(exploded.ok());
  EXPECT_EQ(exploded.error().Message(), "yaml unmarshal: document contains excessive aliasing");
}

// A mask read from a document reads its text as the document's reader does:
// what is no text is refused where it stands, not read as U+FFFD or as the
// bytes it is.
TEST(DocumentTest, YAMLTextThatIsNotUnicode) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string want;
  };
  // The strings holding a zero byte are built with an explicit length, as they would otherwise end
  // at that byte.
  const Case cases[] = {
      {"invalid UTF-8 in a key", "a:\n  k\xff: 1\n", "yaml unmarshal: invalid UTF-8 at line 2, column 4"},
      {"lone surrogate in UTF-16", yamldoc::testing::WideText("a: {k", 2, true) + std::string("\xD8\x00", 2) + ": 1}",
       "yaml unmarshal: invalid UTF-16 at line 1, column 6"},
      {"NUL byte", std::string("a: {k\0: 1}", 10), "yaml unmarshal: unexpected NUL byte at line 1, column 6"},
  };
  for (const Case& c : cases) {
    auto m = ParseYAML(c.yaml);
    // An unexpected success shows as an empty message and so fails the comparison.
    EXPECT_EQ(m.ok() ? "" : m.error().Message(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::mask
