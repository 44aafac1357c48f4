#include <gtest/gtest.h>

#include "cli/command/command.h"

namespace tarvix::command {
namespace {

TEST(LazyInit, RunsOnceOnFirstNeed) {
  struct Case {
    std::string name;
    std::function<void(Command&)> touch;
  };
  const std::vector<Case> cases = {
      {"Flags", [](Command& c) { c.Flags(); }},
      {"PersistentFlags", [](Command& c) { c.PersistentFlags(); }},
      {"LocalFlags", [](Command& c) { c.LocalFlags(); }},
      {"Flag", [](Command& c) { c.Flag("x"); }},
      {"HasAvailableFlags", [](Command& c) { c.HasAvailableFlags(); }},
      {"UseLine", [](Command& c) { c.UseLine(); }},
      {"EnsureInit", [](Command& c) { c.EnsureInit(); }},
  };
  for (const auto& c : cases) {
    auto cmd = Command::New();
    cmd->use = "thing";
    int runs = 0;
    std::string x;
    cmd->SetLazyInit([&](Command& self) {
      ++runs;
      self.Flags().StringVar(&x, "x", "", "", "a flag");  // the accessors work inside
    });
    EXPECT_FALSE(cmd->Initialized()) << c.name;
    EXPECT_EQ(runs, 0) << c.name;
    c.touch(*cmd);
    c.touch(*cmd);
    EXPECT_EQ(runs, 1) << c.name;
    EXPECT_TRUE(cmd->Initialized()) << c.name;
    EXPECT_NE(cmd->Flags().Lookup("x"), nullptr) << c.name;
  }
}

TEST(LazyInit, AfterInitSeesTheCompletedCommand) {
  struct Case {
    std::string name;
    bool lazy;
  };
  for (const auto& c : std::vector<Case>{{"lazy", true}, {"eager", false}}) {
    auto cmd = Command::New();
    cmd->use = "thing";
    std::string x;
    auto define = [&](Command& self) { self.Flags().StringVar(&x, "x", "", "", "a flag"); };
    if (c.lazy) {
      cmd->SetLazyInit(define);
    } else {
      define(*cmd);
    }
    std::vector<std::string> seen;
    cmd->AfterInit([&](Command& self) {
      for (const auto& f : self.Flags().InOrder()) seen.push_back(f->name);
    });
    if (c.lazy) EXPECT_TRUE(seen.empty()) << c.name;
    cmd->EnsureInit();
    EXPECT_EQ(seen, std::vector<std::string>{"x"}) << c.name;
  }
}

TEST(LazyInit, ParsesAndHelpsLikeAnEagerCommand) {
  auto build = [](bool lazy, std::string* x) {
    auto root = Command::New();
    root->use = "prog";
    auto cmd = Command::New();
    cmd->use = "thing";
    cmd->runE = [](Command&, const Args&) -> Error { return nullptr; };
    auto define = [x](Command& self) { self.Flags().StringVar(x, "x", "", "d", "a flag"); };
    if (lazy) {
      cmd->SetLazyInit(define);
    } else {
      define(*cmd);
    }
    root->AddCommand(cmd);
    return root;
  };
  std::string xLazy, xEager;
  auto lazy = build(true, &xLazy);
  auto eager = build(false, &xEager);
  lazy->SetArgs({"thing", "--x", "v"});
  eager->SetArgs({"thing", "--x", "v"});
  auto out = std::make_shared<io::StringWriter>();
  lazy->SetOut(out);
  lazy->SetErr(out);
  eager->SetOut(out);
  eager->SetErr(out);
  EXPECT_FALSE(lazy->ExecuteContextC(Context::Background()).second);
  EXPECT_FALSE(eager->ExecuteContextC(Context::Background()).second);
  EXPECT_EQ(xLazy, "v");
  EXPECT_EQ(xEager, "v");
  EXPECT_EQ(lazy->Commands().front()->UsageString(), eager->Commands().front()->UsageString());
}

}  // namespace
}  // namespace tarvix::command
