#include "cli/api/engine/handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/api/engine/builder.h"
#include "cli/api/engine/engine_testing.h"
#include "cli/api/engine/register.h"
#include "cli/api/root/groups.h"
#include "cli/usage/annotations.h"

namespace tarvix::engine {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

std::vector<std::string> childNames(Command& group) {
  std::vector<std::string> names;
  for (const auto& c : group.Commands()) names.push_back(c->Name());
  return names;
}

Command* child(Command& group, const std::string& name) {
  for (const auto& c : group.Commands()) {
    if (c->Name() == name) return c.get();
  }
  return nullptr;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

CommandPtr named(const std::string& use) {
  auto cmd = Command::New();
  cmd->use = use;
  return cmd;
}

// The hooks of a tree of their own, so that the program's hooks stay as
// they are for every other test.
TEST(ServiceGroupHooks, FindRemoveAndAddBeforeTheGroupIsUsed) {
  TreeHooks hooks;
  CommandPtr removed;
  std::vector<std::string> order;
  hooks.OnServiceGroup(testing::kGadgetService, [&](ServiceGroup& g) {
    order.push_back("first");
    EXPECT_EQ(g.Service(), testing::kGadgetService);
    ASSERT_NE(g.Method("Get"), nullptr);
    EXPECT_EQ(g.Method("Get")->use, "get [id]");
    EXPECT_EQ(g.Method("NoSuchMethod"), nullptr);
    removed = g.Remove("Get");
    EXPECT_EQ(g.Remove("Get"), nullptr) << "already out of the group";
    EXPECT_EQ(g.Method("Get"), removed) << "still found after it left the group";
    g.Add(named("get [id]"));
    g.Add(named("extra"));
  });
  hooks.OnServiceGroup(testing::kGadgetService, [&](ServiceGroup& g) {
    order.push_back("second");
    EXPECT_TRUE(has(childNames(g.Group()), "extra")) << "hooks run in registration order";
  });
  bool other = false;
  hooks.OnServiceGroup("tarvix.enginetest.v1.NoSuchService", [&](ServiceGroup&) { other = true; });

  CommandPtr group = BuildServiceGroup(testing::GadgetTable(), hooks);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(other);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->Parent(), nullptr);
  // The removed command is still a whole generated command.
  EXPECT_NE(removed->Flags().Lookup("id"), nullptr);
  std::vector<std::string> names = childNames(*group);
  EXPECT_TRUE(has(names, "extra"));
  EXPECT_EQ(std::count(names.begin(), names.end(), "get"), 1);
  for (const auto& c : group->Commands()) {
    if (c->Name() == "get") EXPECT_NE(c, removed);
  }

  // Without hooks the group is the generated one.
  CommandPtr plain = BuildServiceGroup(testing::GadgetTable(), TreeHooks());
  EXPECT_FALSE(has(childNames(*plain), "extra"));
}

// A group whose hooks may change it is built with its version group, where
// the group's parent shows it; one without waits to be entered and then has
// the same commands.
TEST(ServiceGroupHooks, AGroupWithHooksIsBuiltWithItsArea) {
  TreeHooks none;
  auto plainArea = api::NewGroup("enginetest");
  std::vector<CommandPtr> plain = AttachVersion(*plainArea, {"enginetest", "v1", {*testing::GadgetTable()}}, none);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_TRUE(plain[0]->ChildrenPending());

  TreeHooks hooks;
  hooks.OnServiceGroup(testing::kGadgetService, [](ServiceGroup& g) { g.Add(named("extra")); });
  hooks.OnVersionGroup("enginetest", "v1", [](Command& v1) { v1.AddCommand(named("probe")); });
  auto hookedArea = api::NewGroup("enginetest");
  std::vector<CommandPtr> hooked = AttachVersion(*hookedArea, {"enginetest", "v1", {*testing::GadgetTable()}}, hooks);
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_FALSE(hooked[0]->ChildrenPending());
  EXPECT_TRUE(has(childNames(*hooked[0]->Parent()), "probe")) << "the version hook ran";

  std::vector<std::string> expected = childNames(*plain[0]);
  EXPECT_FALSE(plain[0]->ChildrenPending());
  expected.push_back("extra");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(childNames(*hooked[0]), expected);
}

TEST(Wrap, UsagesApplyWhenTheFlagsAreMadeAndTheRunFallsThrough) {
  TreeHooks hooks;
  std::vector<std::string> calls;
  hooks.OnServiceGroup(testing::kGadgetService, [&](ServiceGroup& g) {
    CommandPtr del = g.Method("Delete");
    ASSERT_FALSE(del->Initialized());
    Wrapping w;
    w.usages["async"] = "Wrapped usage.";
    w.run = [&](Command& cmd, const Args& args, const command::RunEFunc& next) -> Error {
      calls.push_back("front " + (args.empty() ? std::string() : args[0]));
      if (!args.empty() && args[0] == "through") return next(cmd, args);
      return nullptr;
    };
    Wrap(*del, std::move(w));
    EXPECT_FALSE(del->Initialized()) << "wrapping builds no flags";
  });
  CommandPtr group = BuildServiceGroup(testing::GadgetTable(), hooks);
  Command* del = child(*group, "delete");
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->Flags().Lookup("async")->usage, "Wrapped usage.");
  EXPECT_FALSE(del->Flags().Lookup("id")->usage == "Wrapped usage.");

  EXPECT_FALSE(del->runE(*del, {"stop"}));
  EXPECT_EQ(calls, std::vector<std::string>{"front stop"});
  // Falling through reaches the generated run function, which needs the
  // run's dependencies and says so.
  Error err = del->runE(*del, {"through"});
  EXPECT_EQ(calls.back(), "front through");
  ASSERT_TRUE(err);
  EXPECT_NE(err.Message().find("no deps in context"), std::string::npos) << err.Message();
}

// The classic help template shows a proto flag as it was made, also when it
// is read after a wrapper gave the flag a usage text of its own; the flag
// keeps the wrapper's text.
TEST(Wrap, ClassicTemplateKeepsTheUsageTextsOfTheMadeFlags) {
  TreeHooks hooks;
  hooks.OnServiceGroup(testing::kGadgetService, [&](ServiceGroup& g) {
    Wrapping w;
    w.usages["id"] = "Wrapped usage.";
    Wrap(*g.Method("Delete"), std::move(w));
  });
  CommandPtr group = BuildServiceGroup(testing::GadgetTable(), hooks);
  Command* del = child(*group, "delete");
  ASSERT_NE(del, nullptr);
  ASSERT_EQ(del->Flags().Lookup("id")->usage, "Wrapped usage.");

  usage::ResolveAnnotation(*del, kHelpOldTemplateAnnotation);
  const std::string& tpl = del->annotations.at(kHelpOldTemplateAnnotation);
  EXPECT_NE(tpl.find("--id"), std::string::npos) << tpl;
  EXPECT_EQ(tpl.find("Wrapped usage."), std::string::npos) << tpl;
  EXPECT_EQ(del->Flags().Lookup("id")->usage, "Wrapped usage.");
}

}  // namespace
}  // namespace tarvix::engine
