#include "cli/api/engine/builder.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "cli/flags/digit_alias.h"
#include "cli/api/engine/command_state.h"
#include "cli/api/engine/engine_testing.h"
#include "cli/api/engine/families.h"
#include "cli/api/engine/register.h"
#include "cli/usage/annotations.h"
#include "cli/usage/old_help.h"
#include "cli/usage/template_funcs.h"
#include "sdk/schemadocs/service_shape.h"

namespace tarvix::engine {
namespace {

namespace pb = google::protobuf;

const schemadocs::MethodShape& method(const std::string& name) {
  return *schemadocs::FindServiceShape(testing::kGadgetService)->Method(name);
}

// The command's annotations that are made on first read, made.
void resolveHeavy(command::Command& cmd) {
  usage::ResolveAnnotation(cmd, kHelpOldTemplateAnnotation);
  usage::ResolveAnnotation(cmd, kInputSchemaAnnotation);
}

TEST(BuildMethodCommand, CheapNode) {
  struct Case {
    std::string method, use;
    bool hidden;
    size_t maxArgs;
  };
  const std::vector<Case> cases = {
      {"Get", "get [id]", false, 2},         {"GetByName", "get-by-name", false, 1},
      {"ListAggregated", "list-aggregated", true, 1}, {"Update", "update [id]", false, 2},
      {"Create", "create", false, 1},        {"Delete", "delete [id]", false, 2},
      {"Count", "count", false, 1},
  };
  for (const auto& c : cases) {
    auto cmd = BuildMethodCommand(testing::GadgetTable(), method(c.method));
    EXPECT_FALSE(cmd->Initialized()) << c.method;
    EXPECT_EQ(cmd->use, c.use) << c.method;
    EXPECT_EQ(cmd->hidden, c.hidden) << c.method;
    EXPECT_EQ(cmd->annotations.at(kGeneratedFromProto), "true") << c.method;
    EXPECT_EQ(cmd->annotations.at(kFlagAliases), "null") << c.method;
    EXPECT_EQ(cmd->annotations.at(kNonlocalAliasesUnprocessed), "") << c.method;
    EXPECT_EQ(cmd->annotations.count(kHelpOldTemplateAnnotation), 0u) << c.method;
    command::Args tooMany(c.maxArgs + 1, "a");
    EXPECT_TRUE(cmd->ValidateArgs(tooMany)) << c.method;
    EXPECT_FALSE(cmd->Initialized()) << c.method << ": the argument rule needs no flags";
  }
}

// Building on first need must not be observable: every reader sees the
// command it would see had it been built at once.
TEST(BuildMethodCommand, LazyAndEagerAreAlike) {
  for (const char* name : {"Get", "List", "Create", "Update", "Delete", "Count"}) {
    auto table = testing::GadgetTable();
    auto eager = BuildMethodCommand(table, method(name));
    eager->EnsureInit();
    auto lazy = BuildMethodCommand(table, method(name));
    auto group = command::Command::New();
    group->use = "gadget";
    group->AddCommand(eager);
    auto group2 = command::Command::New();
    group2->use = "gadget";
    group2->AddCommand(lazy);
    EXPECT_EQ(lazy->UsageString(), eager->UsageString()) << name;
    EXPECT_EQ(lazy->annotations, eager->annotations) << name;
    resolveHeavy(*lazy);
    resolveHeavy(*eager);
    EXPECT_EQ(lazy->annotations, eager->annotations) << name;
    EXPECT_EQ(lazy->annotations.count(kHelpOldTemplateAnnotation), 1u) << name;
    ASSERT_EQ(lazy->Flags().InOrder().size(), eager->Flags().InOrder().size()) << name;
    for (size_t i = 0; i < lazy->Flags().InOrder().size(); ++i) {
      const auto& a = *lazy->Flags().InOrder()[i];
      const auto& b = *eager->Flags().InOrder()[i];
      EXPECT_EQ(a.name, b.name) << name;
      EXPECT_EQ(a.usage, b.usage) << name;
      EXPECT_EQ(a.defValue, b.defValue) << name;
      EXPECT_EQ(a.annotations, b.annotations) << name << " --" << a.name;
    }
  }
}

TEST(BuildMethodCommand, HeavyAnnotations) {
  auto cmd = BuildMethodCommand(testing::GadgetTable(), method("Create"));
  cmd->EnsureInit();
  EXPECT_EQ(cmd->annotations.count(kHelpOldTemplateAnnotation), 0u) << "made when first read";
  EXPECT_EQ(cmd->annotations.count(kInputSchemaAnnotation), 0u) << "made when first read";
  resolveHeavy(*cmd);
  const std::string& tpl = cmd->annotations.at(kHelpOldTemplateAnnotation);
  EXPECT_EQ(tpl, HelpTemplate(tpl.substr(1552, tpl.size() - 1552 - 143)));
  EXPECT_EQ(HelpTemplate("").size(), 1552u + 143u);
  EXPECT_EQ(tpl.substr(1552 - 7, 7), "{{end}}");
  // The proto flag help: blocks by message, oneofs as alternatives.
  for (const char* part : {"  Metadata:", "  Spec:", "    Disk [required]:", "      Type one of [required]:", "      or:",
                           "--disk-existing-id", "--resources-preset", "PricingModel"}) {
    if (std::string(part) == "PricingModel") {
      EXPECT_NE(tpl.find("Pricing one of:"), std::string::npos) << tpl;
      continue;
    }
    EXPECT_NE(tpl.find(part), std::string::npos) << part << "\n" << tpl;
  }
  EXPECT_NE(cmd->annotations.at(kInputSchemaAnnotation).find("\"metadata\""), std::string::npos);
  // A request without fields has no flag help at all.
  auto count = BuildMethodCommand(testing::GadgetTable(), method("Count"));
  count->EnsureInit();
  resolveHeavy(*count);
  EXPECT_EQ(count->annotations.at(kHelpOldTemplateAnnotation), HelpTemplate(""));
  EXPECT_EQ(count->example, "tarvix gadget count");
}

// The service's help order lays a message out: the groups, then the "one
// of" groups, then the flag lines, each part in the order's own way.
TEST(BuildMethodCommand, HelpOrders) {
  struct Case {
    HelpOrder order;
    std::vector<std::string> rows;  // headers and flag names, in print order
  };
  const std::vector<std::string> common = {"Choice one of:", "--first", "or:", "--second", "--label"};
  const Case cases[] = {
      {HelpOrder::kSingleMembersFirst,
       {"Lan:", "--lan-subnet-id", "--lan-cidr", "Alpha:", "--alpha-subnet-id", "--alpha-cidr", "Ports:", "--ports",
        "Zone:", "--zone-pool-id", "", "--note", "--after"}},
      {HelpOrder::kMessagesThenMembers,
       {"Alpha:", "--alpha-subnet-id", "--alpha-cidr", "Ports:", "--ports", "Zone:", "--zone-pool-id", "Lan:",
        "--lan-subnet-id", "--lan-cidr", "", "--note", "--after"}},
      {HelpOrder::kDeclared,
       {"Zone:", "--zone-pool-id", "Alpha:", "--alpha-subnet-id", "--alpha-cidr", "Lan:", "--lan-subnet-id",
        "--lan-cidr", "", "--note", "--ports", "--after"}},
  };
  for (const Case& c : cases) {
    auto table = std::make_shared<ServiceTable>();
    table->service = "tarvix.enginetest.v1.LayoutService";
    table->use = "layout";
    table->helpOrder = c.order;
    auto cmd = BuildMethodCommand(table, *schemadocs::FindServiceShape(table->service)->Method("Arrange"));
    std::vector<std::string> want = c.rows;
    // The one-of groups and the one-member oneof's value flag stand where
    // the empty row is.
    auto at = std::find(want.begin(), want.end(), "");
    at = want.erase(at);
    want.insert(at, common.begin(), common.end());
    // Each header, "or:" and flag name; descriptions and their later lines
    // left out.
    static const std::regex row(R"(^ *((?:[A-Z]\w*(?: one of)?|or):|--[a-z-]+))");
    std::vector<std::string> rows;
    std::istringstream in(ProtoFlagsHelp(*StateOf(*cmd)));
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, row)) rows.push_back(m[1]);
    }
    EXPECT_EQ(rows, want) << static_cast<int>(c.order) << "\n" << ProtoFlagsHelp(*StateOf(*cmd));
  }
}

// The classic help template shows the flags as the command was built with
// them, though it is made later: a change made to a flag after the build (a
// wrapped command's usage text) is not its.
TEST(BuildMethodCommand, ClassicTemplateKeepsTheBuiltFlags) {
  auto cmd = BuildMethodCommand(testing::GadgetTable(), method("Create"));
  cmd->EnsureInit();
  command::FlagPtr preset = cmd->Flags().Lookup("resources-preset");
  ASSERT_TRUE(preset);
  preset->usage = "Changed after the build";
  usage::ResolveAnnotation(*cmd, kHelpOldTemplateAnnotation);
  const std::string& tpl = cmd->annotations.at(kHelpOldTemplateAnnotation);
  EXPECT_NE(tpl.find("--resources-preset"), std::string::npos) << tpl;
  EXPECT_EQ(tpl.find("Changed after the build"), std::string::npos) << tpl;
  // A second read keeps the text made by the first.
  cmd->annotations[kHelpOldTemplateAnnotation] = "kept";
  usage::ResolveAnnotation(*cmd, kHelpOldTemplateAnnotation);
  EXPECT_EQ(cmd->annotations.at(kHelpOldTemplateAnnotation), "kept");
}

// A short name that hides the flag's own: both names set the flag in every
// form, help shows the short one, and the alias switch turns the short name
// off.
// The flag help goes into the template as text: braces in it show as
// written.
TEST(HelpTemplate, ShowsTheFlagHelpAsWritten) {
  usage::RegisterHelpTemplateFuncs();
  auto cmd = command::Command::New();
  cmd->use = "thing";
  auto shown = [&](std::string_view flags) {
    auto out = usage::ExecuteHelpTemplate(*cmd, HelpTemplate(flags));
    EXPECT_TRUE(out.ok()) << flags << ": " << out.error().Message();
    return out.ok() ? *out : std::string();
  };
  const std::string marked = shown("MARK");
  ASSERT_NE(marked.find("MARK"), std::string::npos) << marked;
  for (const char* text : {"  --x {{.Name}} (string)\n", "ends in {"}) {
    std::string want = marked;
    want.replace(want.find("MARK"), 4, text);
    EXPECT_EQ(shown(text), want) << text;
  }
}

TEST(BuildMethodCommand, FlagAliasesThatHideTheFlagName) {
  auto table = std::make_shared<ServiceTable>(*testing::GadgetTable());
  table->methods.push_back(
      {.method = "Create", .flagAliases = {{.alias = "preset", .flag = "resources-preset", .hideOriginal = true}}});
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--preset", "small"},
                                               std::vector<std::string>{"--preset=small"},
                                               std::vector<std::string>{"--resources-preset=small"}}) {
    auto cmd = BuildMethodCommand(table, method("Create"));
    ASSERT_FALSE(cmd->ParseFlags(args)) << args[0];
    EXPECT_EQ(cmd->Flags().Lookup("resources-preset")->value->String(), "small") << args[0];
    EXPECT_TRUE(cmd->Flags().Lookup("resources-preset")->changed) << args[0];
  }
  auto cmd = BuildMethodCommand(table, method("Create"));
  cmd->EnsureInit();
  EXPECT_EQ(cmd->annotations.at(kFlagAliases),
            R"([{"alias":"preset","flag":"resources-preset","hide_original":true}])");
  resolveHeavy(*cmd);
  const std::string& tpl = cmd->annotations.at(kHelpOldTemplateAnnotation);
  EXPECT_NE(tpl.find("--preset "), std::string::npos) << tpl;
  EXPECT_EQ(tpl.find("--resources-preset"), std::string::npos) << tpl;

  flags::flagAliasNormalizationOff = true;
  auto off = BuildMethodCommand(table, method("Create"));
  EXPECT_TRUE(off->ParseFlags({"--preset", "small"})) << "the alias passes as typed, and no flag has that name";
  EXPECT_FALSE(off->ParseFlags({"--resources-preset", "small"}));
  flags::flagAliasNormalizationOff = false;
}

// The command alone holds its table; once built, the state still reads it.
TEST(BuildMethodCommand, StateKeepsItsTable) {
  auto cmd = BuildMethodCommand(testing::GadgetTable(), method("Count"));
  std::shared_ptr<CommandState> state = StateOf(*cmd);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->table, nullptr);
  EXPECT_EQ(state->service, state->table.get());
  EXPECT_EQ(state->service->service, testing::kGadgetService);
  ASSERT_NE(state->entry, nullptr);
  EXPECT_EQ(state->entry->example, "tarvix gadget count");
}

TEST(BuildServiceGroup, ChildrenAndAnnotations) {
  auto group = BuildServiceGroup(testing::GadgetTable());
  EXPECT_EQ(group->use, "gadget");
  EXPECT_EQ(group->annotations.at(kServiceCommandAnnotation), "true");
  EXPECT_EQ(group->annotations.at("tarvix_behavior"), "remove_if_no_child_commands");
  EXPECT_EQ(group->annotations.at("nonlocal_aliases_unprocessed"), "");
  std::vector<std::string> names;
  for (const auto& c : group->Commands()) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"count", "create", "delete", "edit", "edit-by-name", "get", "get-by-name",
                                             "list", "list-aggregated", "list-by-owner", "list-plain", "operation",
                                             "preflight-check", "relocate", "reshelve", "retune", "update"}));
  // The method commands compute their flags only when first used.
  for (const auto& c : group->Commands()) {
    if (c->Name() == "edit" || c->Name() == "edit-by-name" || c->Name() == "operation") continue;
    EXPECT_FALSE(c->Initialized()) << c->Name();
  }
}

}  // namespace
}  // namespace tarvix::engine
