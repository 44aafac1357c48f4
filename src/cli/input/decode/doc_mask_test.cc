#include "cli/input/decode/doc_mask.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/document_depth.h"
#include "base/yaml/testing_documents.h"
#include "cli/input/decode/doc_node.h"
#include "sdk/proto/fieldmask/mask/mask_testing.h"

namespace tarvix::inputdecode {
namespace {

using mask::testing::T;

// The mask of a text as the request reader reads it, or the reader's or the
// mask's error.
std::string maskOfJSON(const std::string& text) {
  auto doc = ParseJSONDocument(text);
  if (!doc.ok()) return "<error: " + doc.error().Message() + ">";
  auto m = DocumentMask(*doc);
  return m.ok() ? T(*m) : "<error: " + m.error().Message() + ">";
}
std::string maskOfYAML(const std::string& text) {
  auto doc = ParseYAMLDocument(text);
  if (!doc.ok()) return "<error: " + doc.error().Message() + ">";
  auto m = DocumentMask(*doc);
  return m.ok() ? T(*m) : "<error: " + m.error().Message() + ">";
}

TEST(DocumentMaskTest, LeafPaths) {
  struct Case {
    std::string name;
    std::string json;
    std::string yaml;
    std::string want;
  };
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
      // What an alias stands for is set at each place it stands.
      {"an alias of a mapping", R"({"a": {"b": 1}, "c": {"b": 1}})", "a: &x {b: 1}\nc: *x\n", "a.b,c.b"},
      {"an alias of an empty mapping in a list", R"({"x": [{}, {}]})", "x: [&e {}, *e]\n", "x.(0,1)"},
      {"an alias of a null", R"({"x": {"a": null, "b": null}})", "x: {a: &n, b: *n}\n", "x.(a,b)"},
      // The mapping's own keys win over the ones it merges; a merged mapping's
      // own merges count, and a list of merges brings the keys of each.
      {"a merge under a key the mapping gives", R"({"x": {"a": {"c": 2}}})", "x: {<<: {a: {b: 1}}, a: {c: 2}}\n",
       "x.a.c"},
      {"merges of merges", R"({"x": {"a": 1, "z": 1, "c": 3}})", "x: {<<: {a: 1, <<: {z: 1}}, c: 3}\n", "x.(a,c,z)"},
      {"a list of merges", R"({"x": {"a": 1, "b": 2, "c": 3}})", "x: {<<: [{a: 1}, &m {b: 2}, *m], c: 3}\n",
       "x.(a,b,c)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(maskOfJSON(c.json), c.want) << "json " << c.name;
    EXPECT_EQ(maskOfYAML(c.yaml), c.want) << "yaml " << c.name;
  }
}

TEST(DocumentMaskTest, YAMLKeysThatAreNotText) {
  struct Case {
    std::string yaml;
    std::string want;
  };
  const Case cases[] = {
      {"a: {1: x}", "a"},
      {"a: {true: x}", "a"},
      {"a: {0x1f: x}", "a"},
      {"a: {1.5e3: x}", "a"},
      {"a: {~: x}", "a"},
      {"a: {? : x}", "a"},
      {"a: {[k]: x}", "a"},
      {"a: {'1': x, b: y}", "a.(1,b)"},
      {"a: {1a: x, yes: y}", "a.(1a,yes)"},
      // A tag makes a key what it says, as the request reads it: !!str a
      // string, !!int the integer a plain 1 is.
      {"a: {!!str 1: x}", "a.1"},
      {"a: {!!int 1: x}", "a"},
      // A merged mapping brings its keys as written, and a merge key quoted
      // or tagged is a key like any other.
      {"b: &b {1: x}\nx: {<<: *b, e: 3}\n", "b,x"},
      {"x: {<<: {'1': a}}", "x.1"},
      {"x: {'<<': {a: 1}}", R"(x."\u003c\u003c".a)"},
      {"x: {!!str <<: {a: 1}}", R"(x."\u003c\u003c".a)"},
  };
  for (const auto& c : cases) EXPECT_EQ(maskOfYAML(c.yaml), c.want) << c.yaml;
}

// What the reader refuses never comes to a mask.
TEST(DocumentMaskTest, Refusals) {
  struct Case {
    const char* name;
    std::string yaml;
    std::string want;
  };
  // Nine levels of ten aliases each describe 10^9 leaves in a few hundred bytes.
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 9; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + prev;
    for (int j = 1; j < 10; ++j) bomb += ", " + prev;
    bomb += "]\n";
  }
  const Case cases[] = {
      {"a second document", "first: 1\n---\nsecond: 2\n",
       "<error: line 3, column 1: a second document; the input must hold one>"},
      {"aliases past the allowance", bomb, "<error: line 5, column 45: the document expands too much through aliases>"},
      {"a mapping that merges itself", "&r {a: 1, b: {<<: *r}}\n",
       "<error: line 1, column 1: the document refers to itself through an alias>"},
      {"a merge of a list", "x: {<<: [{a: 1}, [b]]}\n",
       "<error: line 1, column 18: a merge key merges a mapping or a list of mappings>"},
      {"invalid UTF-8 in a key", "a:\n  k\xff: 1\n", "<error: line 2, column 4: invalid UTF-8>"},
      {"lone surrogate in UTF-16", yamldoc::testing::WideText("a: {k", 2, true) + std::string("\xD8\x00", 2) + ": 1}",
       "<error: line 1, column 6: invalid UTF-16>"},
      {"NUL byte", std::string("a: {k\0: 1}", 10), "<error: line 1, column 6: unexpected NUL byte>"},
  };
  for (const Case& c : cases) EXPECT_EQ(maskOfYAML(c.yaml), c.want) << c.name;

  // As deep as the reader reads, the mask follows.
  const size_t depth = text::kMaxDocumentDepth;
  EXPECT_EQ(maskOfJSON(std::string(depth, '[') + std::string(depth, ']')).find("<error"), std::string::npos);
  EXPECT_EQ(maskOfJSON(std::string(depth + 1, '[') + std::string(depth + 1, ']')),
            "<error: line 1, column " + std::to_string(depth + 1) + ": the document nests too deeply>");
}

}  // namespace
}  // namespace tarvix::inputdecode
