#include "sdk/config/errors/errors.h"

#include <gtest/gtest.h>

namespace tarvix::config::errors_test {
namespace {

TEST(ConfigErrorsTest, TextsAndChains) {
  const Error cause = errors::New("open /home/u/.tarvix/config.yaml: No such file or directory");
  struct Case {
    std::string name;
    Error err;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"config", configerror::NewError(cause), "config: open /home/u/.tarvix/config.yaml: No such file or directory"},
      {"missing", NewMissingConfigError(cause),
       "missing configuration: open /home/u/.tarvix/config.yaml: No such file or directory"},
      {"get profile", NewGetProfileError(errors::New("unknown profile \"dev\""), std::vector<std::string>{"prod", "a"}),
       "get profile: unknown profile \"dev\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.err.Message(), c.text) << c.name;
    EXPECT_EQ(c.err.Unwrap().size(), 1u) << c.name;
  }
  EXPECT_TRUE(errors::Is(NewMissingConfigError(cause), cause));
  const Error wrapped = errors::Wrap(NewGetProfileError(cause, std::vector<std::string>{"prod", "a"}), "load");
  const auto* gp = errors::As<GetProfileError>(wrapped);
  ASSERT_NE(gp, nullptr);
  EXPECT_EQ(gp->AvailableProfiles(), (std::vector<std::string>{"prod", "a"}));
  EXPECT_FALSE(configerror::NewError(Error()));
  EXPECT_FALSE(NewMissingConfigError(Error()));
  EXPECT_FALSE(NewGetProfileError(Error(), std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace tarvix::config::errors_test
