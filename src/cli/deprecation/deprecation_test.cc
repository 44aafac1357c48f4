/*
 * Covers the notice text first and then its effect on a run. The second test builds a small
 * command tree, deprecates the middle command and runs its child twice, the second time with the
 * annotation that suppresses the warning.
 */
#include "cli/deprecation/deprecation.h"

#include <gtest/gtest.h>

#include "cli/globalflags/globalflags.h"

namespace tarvix::cli {
namespace {

TEST(DeprecationInfoSuffixTest, Cases) {
  struct Case {
    const char* json;
    const char* want;
  };
  // The cases fix the punctuation: a date alone gets no full stop, while a description gets one if
  // it lacks it. When both descriptions are given, "b" from the CLI one is used and becomes "B.".
  const Case cases[] = {
      {R"({"effectiveAt":"2027-02-01","descriptionCli":"use 'iam v2 access-key' instead"})",
       " and will be removed on 2027-02-01. Use 'iam v2 access-key' instead."},
      {R"({"description":"replaced by v2."})", ". Replaced by v2."},
      {R"({"effective_at":"2027-01-01","description":"a","description_cli":"b"})",
       " and will be removed on 2027-01-01. B."},
      {R"({"effectiveAt":"2027-01-01"})", " and will be removed on 2027-01-01"},
      {"{}", ""},
      {"not json", ""},
      {R"({"unknownField":"x"})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DeprecationInfoSuffix(c.json), c.want) << c.json;
}

TEST(DeprecateCommandWithDetailsTest, AnnotatesAndWarnsOnRun) {
  auto root = command::Command::New();
  root->use = "tarvix";
  auto group = command::Command::New();
  group->use = "access-key";
  auto list = command::Command::New();
  list->use = "list";
  bool ran = false;
  list->runE = [&](command::Command&, const command::Args&) {
    ran = true;
    return Error();
  };
  group->AddCommand(list);
  root->AddCommand(group);
  bool previousRan = false;
  // Set before the command is deprecated, because the wrapper keeps only the hook it finds at that
  // moment.
  group->persistentPreRunE = [&](command::Command&, const command::Args&) {
    previousRan = true;
    return Error();
  };
  DeprecateCommandWithDetails(*group, R"({"effectiveAt":"2027-02-01","descriptionCli":"use v2"})");
  // The annotation starts with a capital letter, unlike the message inside the warning checked
  // below.
  EXPECT_EQ(group->annotations["deprecated"],
            "Command access-key is deprecated and will be removed on 2027-02-01. Use v2.");

  // Without colour the warning can be compared as plain text.
  GlobalFlags().Color = false;
  auto err = std::make_shared<io::StringWriter>();
  root->SetErr(err);
  root->SetOut(std::make_shared<io::StringWriter>());
  // The child is run, not the deprecated group, which shows that the group's hook reaches its
  // descendants.
  root->SetArgs({"access-key", "list"});
  auto [executed, runErr] = root->ExecuteContextC(Context::Background());
  ASSERT_FALSE(runErr);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(previousRan);
  EXPECT_EQ(err->str(), "Warning: command access-key is deprecated and will be removed on 2027-02-01. Use v2.\n");

  // Emptied so that the second run is judged by its own output; the first run left its warning
  // here.
  err->clear();
  list->annotations["tarvix_service_command"] = "true";
  root->SetArgs({"access-key", "list"});
  root->ExecuteContextC(Context::Background());
  EXPECT_EQ(err->str(), "");
}

}  // namespace
}  // namespace tarvix::cli
