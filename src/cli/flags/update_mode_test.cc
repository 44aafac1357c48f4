/*
 * Runs the mode choice over combinations of the two flags, the input text and the global file
 * name, then over a missing flag. Each case registers real boolean flags and sets only those it
 * names, since the result depends on whether a flag was given as well as on its value.
 */
#include "cli/flags/update_mode.h"

#include <gtest/gtest.h>

#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"

namespace tarvix::flags {
namespace {

const char* const kBothGiven =
    "please use '--patch=true' to update only set fields or '--full=true' for a complete resource update";

TEST(UpdateModeTest, TruthTable) {
  struct Case {
    std::string name;
    // Null leaves the flag unset, which differs from "false": --patch=false alone selects full,
    // while no flags and no document select patch.
    const char* patch;  // null: not given
    const char* full;
    std::string input;
    std::string file;  // the global --file
    std::string want;
    std::string wantErr;
  };
  const Case cases[] = {
      {"nothing", nullptr, nullptr, "", "", "patch", ""},
      {"input document", nullptr, nullptr, "spec: {}", "", "full", ""},
      {"--file", nullptr, nullptr, "", "req.yaml", "full", ""},
      {"--patch with a document", "true", nullptr, "{}", "", "patch", ""},
      {"--patch=false", "false", nullptr, "", "", "full", ""},
      {"--full", nullptr, "true", "", "", "full", ""},
      {"--full=false with a document", nullptr, "false", "{}", "", "patch", ""},
      {"--patch=true --full=false", "true", "false", "", "", "patch", ""},
      {"--patch=false --full=true", "false", "true", "", "", "full", ""},
      {"both true", "true", "true", "", "", "", kBothGiven},
      {"both false", "false", "false", "", "", "", kBothGiven},
  };
  for (const Case& c : cases) {
    // A new set per case, so that no changed mark survives from the previous one.
    command::FlagSet fs;
    bool patch = false, full = false;
    fs.BoolVar(&patch, "patch", "", false, "");
    fs.BoolVar(&full, "full", "", false, "");
    if (c.patch) ASSERT_FALSE(fs.Set("patch", c.patch)) << c.name;
    if (c.full) ASSERT_FALSE(fs.Set("full", c.full)) << c.name;
    cli::GlobalFlags().File = c.file;
    auto got = GetUpdateMode(fs.Lookup("patch").get(), fs.Lookup("full").get(), c.input);
    // The file name is process-wide state. It is cleared before the assertions, because a fatal
    // one would leave the test early and let the name reach later tests.
    cli::GlobalFlags().File.clear();
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
      // Checks the kind of error as well as its text.
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(got.error()), nullptr) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

// Only patch is registered and the other pointer is null, which must give an error and not a
// default mode.
TEST(UpdateModeTest, MissingFlagIsInternal) {
  command::FlagSet fs;
  bool patch = false;
  fs.BoolVar(&patch, "patch", "", false, "");
  auto got = GetUpdateMode(fs.Lookup("patch").get(), nullptr, "");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "'patch' or 'full' flag is nil");
  EXPECT_NE(errors::As<clierrors::InternalError>(got.error()), nullptr);
}

}  // namespace
}  // namespace tarvix::flags
