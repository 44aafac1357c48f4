#include "cli/input/positional_args.h"

#include <gtest/gtest.h>

#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"

namespace tarvix::input {
namespace {

const char* const kIDAndInput =
    "invalid positional arguments: use one for ID and another for input data (json or yaml)";

TEST(PositionalArgsTest, Parse) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string wantID;
    std::string wantInput;
    std::string wantErr;
  };
  const Case cases[] = {
      {"none", {}, "", "", ""},
      {"resource ID", {"computeinstance-e00abc"}, "computeinstance-e00abc", "", ""},
      {"number is an ID", {"42"}, "42", "", ""},
      {"JSON object is input", {"{\"spec\":{}}"}, "", "{\"spec\":{}}", ""},
      {"JSON array with spaces is input", {"  [1]"}, "", "  [1]", ""},
      {"YAML mapping is input", {"spec: x"}, "", "spec: x", ""},
      {"YAML sequence is input", {"- a"}, "", "- a", ""},
      {"null is input", {"null"}, "", "null", ""},
      {"empty text is input", {""}, "", "", ""},
      {"stdin", {"-"}, "", "-", ""},
      {"ID then input", {"id-1", "{\"a\":1}"}, "id-1", "{\"a\":1}", ""},
      {"input then ID", {"{\"a\":1}", "id-1"}, "id-1", "{\"a\":1}", ""},
      {"ID and stdin", {"-", "id-1"}, "id-1", "-", ""},
      {"positional true", {"true"}, "", "", "invalid positional arguments: use --flag=true for boolean flags"},
      {"positional 0", {"0"}, "", "", "invalid positional arguments: use --flag=false for boolean flags"},
      {"boolean second", {"id-1", "F"}, "", "", "invalid positional arguments: use --flag=false for boolean flags"},
      {"two IDs", {"id-1", "id-2"}, "", "", kIDAndInput},
      {"two inputs", {"-", "a: b"}, "", "", kIDAndInput},
      {"three", {"a", "b", "c"}, "", "", "invalid number of positional arguments"},
  };
  for (const Case& c : cases) {
    auto got = ParsePositionalArgs(c.args);
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
      EXPECT_NE(errors::As<clierrors::BadInputError>(got.error()), nullptr) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(got->ID, c.wantID) << c.name;
    EXPECT_EQ(got->Input, c.wantInput) << c.name;
  }
}

TEST(PositionalArgsTest, GetResourceID) {
  struct Case {
    std::string positional, flag, want, wantErr;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"", "f", "f", ""},
      {"p", "", "p", ""},
      {"p", "p", "p", ""},
      {"p", "f", "", "ids from positional arguments and from flag are different: \"p\" and \"f\""},
  };
  for (const Case& c : cases) {
    auto got = GetResourceID(c.positional, c.flag);
    const std::string name = c.positional + "|" + c.flag;
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << name;
      EXPECT_NE(errors::As<clierrors::InvalidArgumentError>(got.error()), nullptr) << name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << name;
    EXPECT_EQ(*got, c.want) << name;
  }
  // An ID travels as UTF-8 text; other bytes are refused before any call.
  const std::pair<std::string, std::string> notText[] = {{"id\xff", ""}, {"id\xff", "id\xff"}, {"", "\xc3("}};
  for (const auto& [positional, flag] : notText) {
    auto got = GetResourceID(positional, flag);
    ASSERT_FALSE(got.ok()) << positional << "|" << flag;
    EXPECT_EQ(clierrors::ExitCode(got.error()), 2) << got.error().Message();
    EXPECT_NE(got.error().Message().find("invalid UTF-8"), std::string::npos) << got.error().Message();
  }
}

}  // namespace
}  // namespace tarvix::input
