/*
 * Checks both ways of building a reset mask by comparing the marshalled mask text or the error.
 * The flag tests set values by name on a fresh UpdateFlags, whose constructor registers and
 * annotates the flags, and then pass its flag set to the function under test. The path tests need
 * no such set-up.
 */
#include "cli/flags/reset_mask.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "cli/flags/enum_flag.h"
#include "cli/flags/string_to_string_flag.h"

namespace tarvix::flags::reset_mask_test {
namespace {

using Names = std::vector<std::string>;

// The flags of a typical generated update command.
struct UpdateFlags {
  // The map flags registered here keep raw pointers to labels and labelsAdd, so this object must
  // outlive every use of the set.
  command::FlagSet fs;
  std::map<std::string, std::string> labels, labelsAdd;
  std::string name, labelsRemove, disks, diff, broken1, broken2, noMask;

  UpdateFlags() {
    // An empty map prints as "[]", and the flag has no json_list annotation, so clearing it is
    // noticed only through the comparison with the default text.
    fs.Var(std::make_shared<StringToStringFlag>(&labels), "labels", "", "");
    fs.Var(std::make_shared<StringToStringFlag>(&labelsAdd), "labels-add", "", "");
    fs.StringVar(&labelsRemove, "labels-remove", "", "", "");
    fs.StringVar(&name, "name", "", "", "");
    fs.StringVar(&disks, "disks", "", "", "");
    fs.Var(std::make_shared<EnumFlag>(std::vector<EnumValue>{{0, "unspecified", ""}, {1, "network_ssd", ""}}),
           "type", "", "");
    fs.StringVar(&diff, "diff", "", "", "");
    fs.StringVar(&broken1, "broken1", "", "", "");
    fs.StringVar(&broken2, "broken2", "", "", "");
    fs.StringVar(&noMask, "empty-mask", "", "", "");
    annotate("labels", kAnnotationFieldMask, {"metadata.labels"});
    annotate("labels-add", kAnnotationFieldMask, {"metadata.labels"});
    annotate("labels-remove", kAnnotationFieldMask, {"metadata.labels"});
    annotate("labels-remove", kAnnotationForceReset, {"true"});
    annotate("name", kAnnotationFieldMask, {"metadata.name"});
    annotate("disks", kAnnotationFieldMask, {"spec.secondary_disks"});
    annotate("disks", kAnnotationJSONList, {"true"});
    annotate("type", kAnnotationFieldMask, {"spec.type"});
    // A doubled dot here and an unclosed parenthesis in broken2 are both rejected by the path
    // parser, which gives two separate failures to join.
    annotate("broken1", kAnnotationFieldMask, {"a..b"});
    annotate("broken2", kAnnotationFieldMask, {"(c"});
    // The annotation is present but has no entries, which is an error. The diff flag has no
    // field_mask at all and is silently skipped.
    annotate("empty-mask", kAnnotationFieldMask, {});
  }
  // A fatal assertion returns from the enclosing function, which must be void, so it cannot stand
  // in the constructor itself. A failure ends this call only, and the constructor carries on.
  void annotate(const std::string& flag, const std::string& key, Names values) {
    ASSERT_FALSE(fs.SetAnnotation(flag, key, std::move(values)));
  }
};

TEST(ResetMaskTest, ByFlags) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> given;
    std::string wantMask;
    bool wantErr;
  };
  // For disks the default is "", so "[]" differs from it and resets only through json_list. For
  // labels-add, "a=b" prints as "[a=b]", which differs from "[]", so nothing is reset.
  const Case cases[] = {
      {"nothing given", {}, "", false},
      {"value differs from the default", {{"name", "x"}, {"labels", "a=b"}, {"type", "network_ssd"}}, "", false},
      {"empty text resets", {{"name", ""}}, "metadata.name", false},
      {"empty map prints [] and resets", {{"labels", ""}}, "metadata.labels", false},
      {"enum set to its zero name resets", {{"type", "UNSPECIFIED"}}, "spec.type", false},
      {"force reset with any value", {{"labels-remove", "a,b"}}, "metadata.labels", false},
      {"adding a pair resets nothing", {{"labels-add", "a=b"}}, "", false},
      {"json list given as []", {{"disks", "[]"}}, "spec.secondary_disks", false},
      {"json list with items", {{"disks", "[{\"id\":\"d\"}]"}}, "", false},
      {"flag without field_mask", {{"diff", ""}}, "", false},
      {"several paths merge", {{"name", ""}, {"type", "unspecified"}, {"labels-remove", "x"}},
       "metadata.(labels,name),spec.type", false},
      {"annotation without entries", {{"empty-mask", ""}}, "", true},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because values and changed marks would otherwise carry over.
    UpdateFlags f;
    for (const auto& [flag, value] : c.given) ASSERT_FALSE(f.fs.Set(flag, value)) << c.name << ": " << flag;
    auto got = ResetMaskByFlags(f.fs);
    if (c.wantErr) {
      EXPECT_FALSE(got.ok()) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    auto text = (*got)->Marshal();
    ASSERT_TRUE(text.ok()) << c.name;
    EXPECT_EQ(*text, c.wantMask) << c.name;
  }
}

// The valid name flag is given along with three bad ones, to show that one good path does not
// rescue the result.
TEST(ResetMaskTest, ByFlagsJoinsEveryFailure) {
  UpdateFlags f;
  ASSERT_FALSE(f.fs.Set("broken1", ""));
  ASSERT_FALSE(f.fs.Set("broken2", ""));
  ASSERT_FALSE(f.fs.Set("empty-mask", ""));
  ASSERT_FALSE(f.fs.Set("name", ""));
  auto got = ResetMaskByFlags(f.fs);
  ASSERT_FALSE(got.ok());
  const std::string msg = got.error().Message();
  // One cause each for broken1, broken2 and empty-mask.
  EXPECT_EQ(got.error().Unwrap().size(), 3u) << msg;
  EXPECT_NE(msg.find("field mask is empty"), std::string::npos) << msg;
}

TEST(ResetMaskTest, ByPaths) {
  struct Case {
    std::string name;
    Names paths;
    std::string wantMask;
    // Empty when the case must succeed.
    std::string wantErrPrefix;
  };
  // In the merged case spec.cpu occurs in both texts but appears once in the result, grouped with
  // spec.memory.
  const Case cases[] = {
      {"none", {}, "", ""},
      {"trimmed and merged", {" spec.cpu ", "metadata.labels,spec.(cpu,memory)"},
       "metadata.labels,spec.(cpu,memory)", ""},
      {"blank second path", {"spec.cpu", " "}, "", "mask path #2 is empty"},
      {"unparsable path", {"a", "(b"}, "", "parse mask path #2 (\"(b\"): "},
  };
  for (const Case& c : cases) {
    auto got = ResetMaskByPaths(c.paths);
    if (!c.wantErrPrefix.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      // Searching backwards from position 0 can match only at the start, so this tests a prefix
      // and leaves the parser's own wording open.
      EXPECT_EQ(got.error().Message().rfind(c.wantErrPrefix, 0), 0u) << c.name << ": " << got.error().Message();
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*(*got)->Marshal(), c.wantMask) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::flags::reset_mask_test
