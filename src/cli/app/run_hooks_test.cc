/*
 * Installs the run hooks, passes a request with a 32769-byte user data field through validate-only
 * mode, checks the resulting error's text and kind, then clears the hooks.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/app/app.h"
#include "cli/errors/kinds.h"
#include "cli/api/opending/wait.h"
#include "cli/api/runhooks/validate_only.h"
#include "tarvix/compute/v1/instance_service.pb.h"

namespace tarvix::cli {
namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one past each match, so overlapping ones count too: "aa" in "aaa" gives 2.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The registered validator reports the rules' violations and the mode adds
// its prefix once.
TEST(InstallRunHooksTest, ValidatorRegistered) {
  InstallRunHooks();
  compute::v1::CreateInstanceRequest invalid;
  invalid.mutable_spec()->set_cloud_init_user_data(std::string(32769, 'x'));
  auto got = runhooks::validateOnlyIn(true, invalid);
  ASSERT_FALSE(got.ok());
  const std::string text = got.error().Message();
  // A backward search from position 0 can match only at the very start, so this tests the prefix.
  EXPECT_EQ(text.rfind("validation failed: ", 0), 0u) << text;
  EXPECT_EQ(count(text, "validation failed"), 1u) << text;
  EXPECT_NE(text.find("spec.cloud_init_user_data"), std::string::npos) << text;
  EXPECT_NE(errors::As<clierrors::BadInputError>(got.error()), nullptr) << text;
  // Both hooks are set through free functions and would outlast this test, so they are cleared for
  // whatever runs next in the process.
  runhooks::SetRequestValidator(nullptr);
  opending::SetWaitFunc(nullptr);
}

}  // namespace
}  // namespace tarvix::cli
