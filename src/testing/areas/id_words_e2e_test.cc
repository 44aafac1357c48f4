// End-to-end test of one rule for the IDs of every command that takes one as
// its argument: a plain word (a name, whose dashes may fall as an ID's) is an
// ID, which the command sends as it stands, whatever the service and
// whatever kind the schema gives its IDs; the service's answer decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"
#include "testing/areas/tree.h"

namespace tarvix::areas {
namespace {

std::vector<std::string> pathWords(const command::Command& cmd) {
  std::vector<std::string> words;
  for (const command::Command* c = &cmd; c->Parent() != nullptr; c = c->Parent()) words.insert(words.begin(), c->Name());
  return words;
}

bool takesIDArgument(const command::Command& cmd) {
  return cmd.use.find("[id]") != std::string::npos || cmd.use.find("<id>") != std::string::npos;
}

using IDWordsE2E = GeneratedE2E;

TEST_F(IDWordsE2E, EveryCommandSendsANameAsItsID) {
  const GeneratedTree& tree = TheGeneratedTree();
  const std::string word = "web-server-1";
  int commands = 0;
  for (const ServiceCommands& s : tree.services) {
    if (s.service.starts_with("tarvix.example.")) continue;
    for (const MethodCommand& m : s.methods) {
      command::Command* cmd = m.command;
      if (!takesIDArgument(*cmd) || !cmd->deprecated.empty()) continue;
      ++commands;
      const std::vector<std::string> args = concat(pathWords(*cmd), {word});
      cloud_->ClearJournal();
      auto r = run(args);
      EXPECT_NE(r.exitCode, 2) << joined(args) << ": " << r.err;
      const std::string method = "/" + s.service + "/" + std::string(m.method->name());
      const auto calls = cloud_->CallsTo(method);
      ASSERT_EQ(calls.size(), 1u) << joined(args) << ": " << r.err;
      EXPECT_TRUE(contains(calls.front().requestJSON, "\"" + word + "\"")) << joined(args) << ": "
                                                                         << calls.front().requestJSON;
    }
  }
  EXPECT_GT(commands, 200);

  // The hand-written commands that take an ID (edit, logs, describe, ...)
  // refuse none as bad input either: what their reads send is the
  // service's to judge, and the logs tell a word that is no ID by its
  // parse.
  int extras = 0;
  for (const ServiceCommands& s : tree.services) {
    if (s.service.starts_with("tarvix.example.")) continue;
    for (command::Command* cmd : s.extras) {
      if (!takesIDArgument(*cmd) || !cmd->deprecated.empty()) continue;
      ++extras;
      const std::vector<std::string> args = concat(pathWords(*cmd), {word});
      // A log read goes to a loopback port nothing listens on, never off
      // this machine.
      auto r = run(args, "", {{"TARVIX_EDITOR", "false"}, {"TARVIX_LOGGING_ENDPOINT", "http://127.0.0.1:9"}});
      EXPECT_NE(r.exitCode, 2) << joined(args) << ": " << r.err;
      EXPECT_FALSE(contains(r.err, "invalid positional arguments")) << joined(args) << ": " << r.err;
    }
  }
  EXPECT_GT(extras, 20);
}

}  // namespace
}  // namespace tarvix::areas
