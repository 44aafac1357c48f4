/*
 * Checks lookups in a fixed map, in the live process environment and in an overlay, mainly that
 * unset, empty and overridden variables stay distinct.
 */
#include "base/env/env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace tarvix::env {
namespace {

TEST(EnvTest, MapEnvDistinguishesUnsetFromEmpty) {
  MapEnv env{{"SET", "value"}, {"EMPTY", ""}};
  struct Case {
    const char* name;
    std::optional<std::string> lookup;
    std::string get;
  };
  const Case cases[] = {
      {"SET", "value", "value"},
      {"EMPTY", "", ""},
      {"MISSING", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env.Lookup(c.name), c.lookup) << c.name;
    EXPECT_EQ(env.Get(c.name), c.get) << c.name;
  }
  env.Set("MISSING", "now");
  env.Unset("SET");
  EXPECT_EQ(env.Get("MISSING"), "now");
  EXPECT_FALSE(env.Lookup("SET").has_value());
}

TEST(EnvTest, ProcessEnvReadsCurrentValues) {
  // Taken before the variable is set: the lookups below see each change because the object keeps
  // no values.
  const auto env = ProcessEnv();
  ::setenv("TARVIX_ENV_TEST_VAR", "one", 1);
  EXPECT_EQ(env->Lookup("TARVIX_ENV_TEST_VAR"), "one");
  ::setenv("TARVIX_ENV_TEST_VAR", "", 1);
  EXPECT_EQ(env->Lookup("TARVIX_ENV_TEST_VAR"), "");
  ::unsetenv("TARVIX_ENV_TEST_VAR");
  EXPECT_FALSE(env->Lookup("TARVIX_ENV_TEST_VAR").has_value());
  EXPECT_FALSE(env->Lookup("").has_value());
  EXPECT_FALSE(env->Lookup("A=B").has_value());
  // Six characters: PATH, a NUL and X. Cut at the NUL, the name would find the value of PATH, so
  // it has to be refused before getenv.
  EXPECT_FALSE(env->Lookup(std::string_view("PATH\0X", 6)).has_value());
}

TEST(EnvTest, OverlayEnvPutsItsOwnOverTheBase) {
  auto base = std::make_shared<MapEnv>(MapEnv{{"EDITOR", "vi"}, {"TARVIX_EDITOR", "nano"}});
  OverlayEnv env(base, {{"TARVIX_EDITOR", "emacs"}, {"EMPTY", ""}});
  EXPECT_EQ(env.Get("TARVIX_EDITOR"), "emacs");
  EXPECT_EQ(env.Get("EDITOR"), "vi");
  // An own empty value counts as found, unlike MISSING, which neither map holds.
  EXPECT_EQ(env.Lookup("EMPTY"), "");
  EXPECT_FALSE(env.Lookup("MISSING").has_value());
  EXPECT_EQ(base->Get("TARVIX_EDITOR"), "nano") << "the base stays as it is";
}

}  // namespace
}  // namespace tarvix::env
