/*
 * Tests the filters from the inside out: first the flag lookup, then the JSON text for a path, and
 * last both filters inside rendered templates. The commands come from testing::Tree, whose create
 * command has flags annotated with spec and with paths below it. In the tables, a case with
 * wantErr set must fail with exactly that message; the other cases leave it empty and must
 * succeed.
 */
#include "cli/warnings/filters.h"

#include <gtest/gtest.h>

#include "cli/warnings/testing.h"

namespace tarvix::warnings {
namespace {

TEST(FlagForFieldPathTest, LongestCoveringFlagWins) {
  struct Case {
    std::string fieldPath;
    std::string wantFlag, wantJSONPath, wantErr;
  };
  // The flag for spec begins each of the spec paths, so it is the fallback: spec.other has no
  // closer flag and gets --spec, while spec.size and spec.labels.team go to flags with longer
  // paths.
  const std::vector<Case> cases = {
      {"spec.size", "--spec-size", ""},
      {"spec.labels.team", "--spec-labels", ".team"},
      {"spec.disks.1.name", "--spec-disks", ".1.name"},
      {"spec.other", "--spec", ".other"},
      {"spec", "--spec", ""},
      // Plain text prefixes: spec.sizes begins with spec.size.
      {"spec.sizes", "--spec-size", "s"},
      {"metadata.name", "", "", "no flag found for the \"metadata.name\" field path"},
      {"", "", "", "no flag found for the \"\" field path"},
  };
  testing::Tree tree;
  for (const Case& c : cases) {
    auto got = flagNameAndJSONPathByFieldPath(*tree.create, c.fieldPath);
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.fieldPath;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.fieldPath;
      // After an expected error there is no value to compare, so the checks below are skipped.
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.fieldPath << ": " << got.error().Message();
    EXPECT_EQ(got->FlagName, c.wantFlag) << c.fieldPath;
    EXPECT_EQ(got->JSONPath, c.wantJSONPath) << c.fieldPath;
  }
}

TEST(FlagForFieldPathTest, EqualPathsKeepTheFirstByName) {
  testing::Tree tree;
  std::string a, b;
  // Defined in reverse name order: the visit is by name all the same.
  tree.create->Flags().StringVar(&b, "zz-size", "", "", "");
  (void)tree.create->Flags().SetAnnotation("zz-size", kFieldMaskAnnotation, {"spec.size"});
  // Defined last but visited first, so its path is taken and an equally long one cannot replace
  // it. The tree's own --spec-size has the same path and comes between the two by name.
  tree.create->Flags().StringVar(&a, "aa-size", "", "", "");
  (void)tree.create->Flags().SetAnnotation("aa-size", kFieldMaskAnnotation, {"spec.size"});
  auto got = flagNameAndJSONPathByFieldPath(*tree.create, "spec.size");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->FlagName, "--aa-size");
}

TEST(JSONStringByPathTest, Table) {
  struct Case {
    std::string name, path, value, want, wantErr;
  };
  // The number in .items.4000000000 fits int64_t, so it is read as an index and then stopped by
  // the limit. Dots are cut only at the two ends, which is why the empty part inside .a..b
  // survives as a key.
  const std::vector<Case> cases = {
      {"empty path is the value", "", "v", "\"v\""},
      {"dots only", "...", "v", "\"v\""},
      {"one key", ".team", "ml", "{\"team\":\"ml\"}"},
      {"dots cut at both ends", "team.", "ml", "{\"team\":\"ml\"}"},
      {"list and object", ".disks.1.name", "v", "{\"disks\":[null,{\"name\":\"v\"}]}"},
      {"index zero", ".0", "v", "[\"v\"]"},
      {"signed index", ".+1", "v", "[null,\"v\"]"},
      {"text needing escapes", ".k", "a\"b\n", "{\"k\":\"a\\\"b\\n\"}"},
      {"empty part is a key", ".a..b", "v", "{\"a\":{\"\":{\"b\":\"v\"}}}"},
      {"not a whole number is a key", ".1x", "v", "{\"1x\":\"v\"}"},
      {"negative index", ".items.-2", "v", "", "negative array index: -2"},
      {"huge index", ".items.4000000000", "v", "", "array index too large: 4000000000"},
  };
  for (const Case& c : cases) {
    auto got = jsonStringByPath(c.path, c.value);
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    // Compared as text, so spaces and the order of list items count as well as the content.
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(FlagFiltersTest, InTemplates) {
  struct Case {
    std::string name, source, want, wantErr;
  };
  // The error texts begin with the filter's name, which the filters themselves do not write; it is
  // added on the way out of the engine. The unquoted 10 reaches the filter as a number and is
  // printed as text, while the empty labels map is refused as a field path.
  const std::vector<Case> cases = {
      {"flag name", "{{ 'spec.size' | flag_name }}", "--spec-size"},
      {"flag name from a variable", "{{ path | flag_name }}", "--spec-labels"},
      {"flag with value", "{{ 'spec.size' | flag_with_value: '10Gi' }}", "--spec-size=10Gi"},
      {"flag with a number value", "{{ 'spec.size' | flag_with_value: 10 }}", "--spec-size=10"},
      {"flag with value below the flag", "{{ 'spec.labels.team' | flag_with_value: 'ml' }}",
       "--spec-labels='{\"team\":\"ml\"}'"},
      {"flag with value in a list", "{{ 'spec.disks.1.name' | flag_with_value: 'v' }}",
       "--spec-disks='[null,{\"name\":\"v\"}]'"},
      {"no flag", "{{ 'metadata.name' | flag_name }}", "",
       "filter flag_name: no flag found for the \"metadata.name\" field path"},
      {"flag_name with an argument", "{{ 'spec.size' | flag_name: 1 }}", "", "filter flag_name: takes no arguments, got 1"},
      {"flag_with_value without value", "{{ 'spec.size' | flag_with_value }}", "",
       "filter flag_with_value: takes one argument, got 0"},
      {"path that is a map", "{{ labels | flag_name }}", "", "filter flag_name: the field path must be a text, got a map"},
      {"negative index", "{{ 'spec.labels.-1' | flag_with_value: 'v' }}", "",
       "filter flag_with_value: negative array index: -1"},
  };
  // The filters keep a pointer to the create command, so the tree is declared before the engine
  // and destroyed after it.
  testing::Tree tree;
  liquid::Engine engine;
  registerFilters(engine, *tree.create);
  // path supplies a field path from a variable instead of a literal, and labels supplies a value
  // of the wrong kind.
  const liquid::Value bindings = liquid::Value::Map{{"path", "spec.labels"}, {"labels", liquid::Value::Map{}}};
  for (const Case& c : cases) {
    auto t = engine.Parse(c.source);
    // Parsing must succeed for the error cases too, since a filter checks its input and arguments
    // only when the template is rendered.
    ASSERT_TRUE(t.ok()) << c.name << ": " << t.error().Message();
    auto got = t->Render(bindings);
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.name << ": " << *got;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::warnings
