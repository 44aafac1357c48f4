// End-to-end test of one rule for the IDs of every command that takes one as
// its argument: a word that cannot be an ID of the command's kind (a name,
// whose dashes may fall as an ID's) is refused before any call, whatever
// the service, and whether the schema marks the kind or the table beside it
// gives it.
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

TEST_F(IDWordsE2E, EveryCommandRefusesANameAsItsID) {
  const GeneratedTree& tree = TheGeneratedTree();
  int commands = 0;
  for (const ServiceCommands& s : tree.services) {
    if (s.service.starts_with("tarvix.example.")) continue;
    std::vector<command::Command*> all = s.extras;
    for (const MethodCommand& m : s.methods) all.push_back(m.command);
    for (command::Command* cmd : all) {
      // Operations carry types of their own service's choosing, which no
      // schema gives.
      if (!takesIDArgument(*cmd) || !cmd->deprecated.empty() || cmd->Parent()->Name() == "operation") continue;
      ++commands;
      const std::vector<std::string> args = concat(pathWords(*cmd), {"web-server-1"});
      cloud_->ClearJournal();
      // A log read that got past the check goes to a loopback port
      // nothing listens on, never off this machine.
      auto r = run(args, "", {{"TARVIX_EDITOR", "false"}, {"TARVIX_LOGGING_ENDPOINT", "http://127.0.0.1:9"}});
      EXPECT_EQ(r.exitCode, 2) << joined(args) << ": " << r.err;
      EXPECT_TRUE(contains(r.err, "\"web-server-1\" cannot be a")) << joined(args) << ": " << r.err;
      EXPECT_TRUE(cloud_->Calls().empty()) << joined(args) << ": a call was made";
    }
  }
  EXPECT_GT(commands, 250);
}

}  // namespace
}  // namespace tarvix::areas
