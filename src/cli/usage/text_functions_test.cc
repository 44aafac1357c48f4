/*
 * Runs a table of TextFunc settings, from unset to a function, through the three ways of using
 * one: the test for being set, Apply and AppendTo.
 */
#include "cli/usage/text_functions.h"

#include <gtest/gtest.h>

namespace tarvix::usage {
namespace {

TEST(TextFuncTest, ShowsTextAsSet) {
  struct Case {
    const char* name;
    TextFunc f;
    bool set;
    std::string want;
  };
  const Case cases[] = {
      {"not set", TextFunc(), false, "a b"},
      {"null", nullptr, false, "a b"},
      {"empty function object", std::function<std::string(std::string_view)>(), false, "a b"},
      {"unchanged", TextFunc::Same(), true, "a b"},
      {"between marks", TextFunc::Around("**"), true, "**a b**"},
      {"function", [](std::string_view s) { return "<" + std::string(s) + ">"; }, true, "<a b>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<bool>(c.f), c.set) << c.name;
    EXPECT_EQ(Apply(c.f, "a b"), c.want) << c.name;
    // Shows that AppendTo keeps what out already holds: the marks case must end as "x **a b**".
    std::string out = "x ";
    c.f.AppendTo(out, "a b");
    EXPECT_EQ(out, "x " + c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::usage
