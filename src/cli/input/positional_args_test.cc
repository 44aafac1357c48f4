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

// What the request would have no place for is refused: a word taken for an
// ID by a command without one, and a document that reads as no value.
TEST(PositionalArgsTest, RefuseUnusedPositionalArgs) {
  struct Case {
    std::string name;
    PositionalArgs args;
    bool takesID;
    std::string wantErr;  // empty: accepted
  };
  const std::string noID = "invalid positional arguments: this command takes no ID, so ";
  const std::string empty = " is an empty document, so it would not be used; to read the request from a file, use "
                            "--file, or give the request document's text (json or yaml)";
  const Case cases[] = {
      {"nothing", {}, false, ""},
      {"ID where the command takes one", {.ID = "net.yaml"}, true, ""},
      {"file name without ID",
       {.ID = "net.yaml"},
       false,
       noID + "\"net.yaml\" would not be used; to read the request from a file, use --file net.yaml, or give the "
              "request document's text (json or yaml)"},
      {"path without ID", {.ID = "conf/v1.2/net_1+x@y.json"}, false,
       noID + "\"conf/v1.2/net_1+x@y.json\" would not be used; to read the request from a file, use --file "
              "conf/v1.2/net_1+x@y.json, or give the request document's text (json or yaml)"},
      {"a name the shell must be told about", {.ID = "my net's.yaml"}, false,
       noID + "\"my net's.yaml\" would not be used; to read the request from a file, use --file \"my net's.yaml\", or "
              "give the request document's text (json or yaml)"},
      {"number without ID", {.ID = "42"}, false,
       noID + "\"42\" would not be used; to read the request from a file, use --file 42, or give the request "
              "document's text (json or yaml)"},
      {"mapping", {.Input = "spec: {}"}, false, ""},
      {"empty JSON object", {.Input = "{}"}, false, ""},
      {"standard input", {.Input = "-"}, false, ""},
      {"ID and document", {.ID = "id-1", .Input = "{\"a\":1}"}, true, ""},
      {"blank, refused by the reader", {.Input = "  \n"}, false, ""},
      {"null", {.Input = "null"}, false, "invalid positional arguments: \"null\"" + empty},
      {"Null beside an ID", {.ID = "id-1", .Input = "Null"}, true, "invalid positional arguments: \"Null\"" + empty},
      {"tilde", {.Input = "~"}, true, "invalid positional arguments: \"~\"" + empty},
      {"comments alone", {.Input = "# a\n# b\n"}, false, "invalid positional arguments: \"# a\\n# b\\n\"" + empty},
  };
  for (const Case& c : cases) {
    Error err = RefuseUnusedPositionalArgs(c.args, c.takesID);
    if (c.wantErr.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
      continue;
    }
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
    EXPECT_EQ(clierrors::ExitCode(err), 2) << c.name;
  }

  // A word that may be a secret is not repeated, not even in the hint.
  Error hidden = RefuseUnusedPositionalArgs({.ID = "tok-123"}, false, "**HIDDEN**");
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden.Message(), noID + "\"**HIDDEN**\" would not be used; to read the request from a file, use --file, "
                                     "or give the request document's text (json or yaml)");
  hidden = RefuseUnusedPositionalArgs({.Input = "# tok-123"}, false, "**HIDDEN**");
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden.Message(), "invalid positional arguments: \"**HIDDEN**\"" + empty);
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
