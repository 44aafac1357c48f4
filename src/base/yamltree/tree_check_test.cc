/*
 * Runs LoadDocument over accepted and refused texts, matching part of the error message, then
 * calls CheckTree directly on a cyclic tree. The cases reach both the parser's own failures and
 * the limits of the walk.
 */
#include "base/yamltree/tree_check.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <string>

namespace tarvix::yamltree {
namespace {

// Eleven levels that each name the one before ten times: 10^11 nodes from
// a text of a few hundred bytes.
std::string aliasBomb() {
  std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 11; ++i) {
    const std::string prev = "*l" + std::to_string(i - 1);
    text += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [";
    for (int j = 0; j < 10; ++j) text += (j == 0 ? "" : ", ") + prev;
    text += "]\n";
  }
  return text;
}

TEST(TreeCheckTest, RefusesCyclesBombsAndDeepNesting) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // empty: accepted
  };
  // The bomb is 702 bytes, so its budget is 100000 + 16 * 702 = 111232 nodes. Lists l0 to l3 take
  // 12344 of them, and the walk stops inside l4, which alone would need 111111. The 600 brackets
  // stay under kMaxDocumentDepth, so that refusal comes from the parser's DeepRecursion.
  const Case cases[] = {
      {"plain document", "a: [1, {b: c}]\nd: e\n", ""},
      {"aliases that stay small", "base: &b {k: v}\none: *b\ntwo: *b\n", ""},
      {"nesting the parser takes", std::string(400, '[') + std::string(400, ']'), ""},
      {"a cycle through an alias", "x: &a {k: *a}\n", "the document nests too deeply"},
      {"an alias bomb", aliasBomb(), "the document expands too much through aliases"},
      {"nesting past what the parser takes", std::string(600, '[') + std::string(600, ']'),
       "line 1, column 1: the document nests too deeply"},
      {"malformed", "a: b: c\n", "line 1, column 5: illegal map value"},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    if (c.want.empty()) {
      EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      // A substring match, so a case may leave out the position.
      EXPECT_NE(got.error().Message().find(c.want), std::string::npos) << c.name << ": " << got.error().Message();
    }
  }
  // The check alone, on a tree built elsewhere.
  const std::string cycle = "x: &a {k: *a}\n";
  // An Error tests true when it holds a failure, so this expects a refusal.
  EXPECT_TRUE(CheckTree(YAML::Load(cycle), cycle.size()));
}

}  // namespace
}  // namespace tarvix::yamltree
