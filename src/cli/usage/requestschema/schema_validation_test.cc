// Every input schema the CLI prints is a valid JSON Schema 2020-12 document
// that a sample input satisfies, checked with the jsonschema package of
// python3 (skipped where it is not installed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/usage/input_schema.h"
#include "cli/api/inschema/input_schema.h"
#include "cli/api/inschema/schema_options.h"
#include "cli/usage/usage_testing.h"
#include "tarvix/usagetest/v1/request.pb.h"
#include "testing/areas/tree.h"
#include "testing/process/process.h"

namespace tarvix::usage {
namespace {

using nlohmann::json;

std::string TestDataPath(const std::string& name) {
  return std::string(TARVIX_SOURCE_DIR) + "/src/cli/usage/requestschema/testdata/" + name;
}

// Only the listed variables reach the child process, and an unset one is left out rather than
// passed as empty.
std::map<std::string, std::string> processEnv() {
  std::map<std::string, std::string> env;
  // python3 is found through PATH (a user's own installation may be the one
  // with the jsonschema package).
  for (const char* key : {"PATH", "HOME", "LANG", "PYENV_ROOT", "PYENV_VERSION"}) {
    if (const char* v = std::getenv(key)) env[key] = v;
  }
  return env;
}

// Going through env finds python3 on the PATH given above. A missing interpreter and a missing
// package both end in a nonzero exit code, so either one skips the test.
bool jsonschemaAvailable() {
  ::tarvix::testing::ProcessOptions opts;
  opts.args = {"python3", "-c", "import jsonschema"};
  opts.env = processEnv();
  return ::tarvix::testing::RunProcess("/usr/bin/env", opts).exitCode == 0;
}

// The schemas of every command of the tree that prints one.
void addCommandSchemas(command::Command& root, json& out) {
  // The lambda calls itself, which needs a named std::function captured by reference. Children are
  // added before their parent, and commands without a schema are passed over.
  std::function<void(command::Command&)> walk = [&](command::Command& c) {
    for (const auto& child : c.Commands()) walk(*child);
    auto text = InputSchemaJSON(c);
    if (text.ok()) out.push_back({{"name", c.CommandPath()}, {"schema", json::parse(*text)}});
  };
  walk(root);
}

// A hand-written command that declares its input, with every kind of flag
// group and value spec.
command::CommandPtr declaredCommand(command::Command& root) {
  // The flags below are bound to the addresses of these variables and the command outlives this
  // call, so they cannot be plain locals.
  static std::string s;
  static bool b = false;
  auto cmd = testutil::TestTree::make("declared", "Declared.", true);
  root.AddCommand(cmd);
  SetCommandInput(*cmd, 1, TextInput{true, R"({"minLength":1,"description":"The token."})", true});
  auto flag = [&](const char* name, const char* type) {
    return cmd->Flags().Var(std::make_shared<testutil::TypedValue>(type), name, "", std::string("the ") + name);
  };
  flag("a", "bool");
  flag("b", "bool");
  flag("c", "string")->annotations["tarvix_annotation_value_spec"] = {R"({"pattern":"^[a-z]+$","default":"abc"})"};
  flag("small", "int8")->annotations["tarvix_annotation_value_spec"] = {R"({"minimum":"-5","maximum":"5"})"};
  // No integer is at least 9 and at most 1, so this flag can have no valid value. It is not
  // required, so an input that omits it can still satisfy the schema.
  flag("never", "int16")->annotations["tarvix_annotation_value_spec"] = {R"({"minimum":"9","maximum":"1"})"};
  flag("ratio", "float64")->annotations["tarvix_annotation_value_spec"] = {R"({"minimum":"0.5","maximum":"2"})"};
  flag("list", "intSlice");
  flag("name", "string");
  cmd->Flags().BoolVar(&b, "x", "", false, "x");
  cmd->Flags().StringVar(&s, "y", "", "", "y");
  (void)cmd->MarkFlagRequired("name");
  // The groups overlap on b: a excludes b, while b or c must be given, and x and y go together. As
  // far as the flags go, name and c set to "abc" are enough.
  cmd->MarkFlagsMutuallyExclusive({"a", "b"});
  // The group annotations are written directly, with the same space-separated list of names on
  // every member of the group.
  for (const char* n : {"b", "c"}) cmd->Flags().Lookup(n)->annotations["command_one_required"] = {"b c"};
  for (const char* n : {"x", "y"}) cmd->Flags().Lookup(n)->annotations["command_required_together"] = {"x y"};
  return cmd;
}

TEST(SchemaValidationTest, EverySchemaIsValidAndSatisfiable) {
  if (!jsonschemaAvailable()) GTEST_SKIP() << "python3 with the jsonschema package is not installed";
  json entries = json::array();

  addCommandSchemas(*areas::TheGeneratedTree().root, entries);
  testutil::TestTree tree;
  declaredCommand(*tree.root);
  addCommandSchemas(*tree.root, entries);

  // An ASSERT in a lambda leaves only the lambda. After a failure here the test goes on without
  // that entry.
  auto request = [&](const char* name, const google::protobuf::Descriptor* d, inschema::MethodMode mode) {
    ASSERT_NE(d, nullptr) << name;
    inschema::SchemaOptions opts;
    opts.mode = mode;
    auto text = inschema::InputSchema(*d, opts);
    ASSERT_TRUE(text.ok()) << name;
    entries.push_back({{"name", name}, {"schema", json::parse(*text)}});
  };
  request("CreateThingRequest", usagetest::v1::CreateThingRequest::descriptor(), inschema::MethodMode::Create);
  request("CreateThingRequest as an update", usagetest::v1::CreateThingRequest::descriptor(),
          inschema::MethodMode::Update);
  // Without a lower bound, an empty collection could pass, because the count expected from the
  // script is taken from entries itself.
  ASSERT_GE(entries.size(), 8u);

  std::string dir = ::tarvix::testing::MakeTempDir();
  std::string file = dir + "/schemas.json";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // python3 opens it.
  std::ofstream(file) << entries.dump();
  ::tarvix::testing::ProcessOptions opts;
  opts.args = {"python3", TestDataPath("check_schemas.py"), file};
  opts.env = processEnv();
  // The one process checks all collected schemas. Its result is held in r, so the directory can be
  // removed before the expectations, whatever their outcome.
  auto r = ::tarvix::testing::RunProcess("/usr/bin/env", opts);
  ::tarvix::testing::RemoveAll(dir);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // The summary has to name the full count as well: with 8 entries it must contain "8 schemas
  // checked, 0 failed". An exit code of 0 alone would not show that every entry was read.
  EXPECT_NE(r.out.find(std::to_string(entries.size()) + " schemas checked, 0 failed"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tarvix::usage
