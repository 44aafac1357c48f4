// End-to-end tests of the command line's refusals before a command runs: a
// required flag left out, two flags of one mutually exclusive group, and the
// flag and argument faults beside them. Each is the user's input, and is
// reported as such: exit status 2, the framework's own words, no block of
// call details (no call was made), and nothing sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::flag_refusals_e2e {
namespace {

class FlagRefusalsE2E : public GeneratedE2E {};

TEST_F(FlagRefusalsE2E, RefusalsBeforeTheRunAreBadInput) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // standard error from its "Error:" line to its end
  };
  const Case cases[] = {
      // The framework's required flags, on generated and hand-written
      // commands.
      {"operation list without its resource", {"vpc", "network", "operation", "list"},
       "Error: required flag(s) \"resource-id\" not set\n"},
      {"operation list of another group", {"compute", "disk", "operation", "list", "--page-size", "5"},
       "Error: required flag(s) \"resource-id\" not set\n"},
      {"a hand-written command's required flag",
       {"iam", "auth-public-key", "generate", "--service-account-id", "serviceaccount-e00x"},
       "Error: required flag(s) \"output\" not set\n"},
      {"two required flags left out", {"iam", "auth-public-key", "generate"},
       "Error: required flag(s) \"output\", \"service-account-id\" not set\n"},
      // The framework's mutually exclusive groups.
      {"update with labels and labels-add",
       {"vpc", "network", "update", "--id", "vpcnetwork-e00x", "--labels", "a=1", "--labels-add", "b=2"},
       "Error: if any flags in the group [labels labels-add] are set none of the others can be; "
       "[labels labels-add] were all set\n"},
      {"update with labels and labels-remove",
       {"compute", "disk", "update", "computedisk-e00x", "--labels", "a=1", "--labels-remove", "b"},
       "Error: if any flags in the group [labels labels-remove] are set none of the others can be; "
       "[labels labels-remove] were all set\n"},
      {"a hand-written command's group", {"tunnel", "ssh-config", "--print", "--remove"},
       "Error: if any flags in the group [print remove] are set none of the others can be; [print remove] were "
       "all set\n"},
      {"a hand-written group of a generated command",
       {"mk8s", "node-group", "create", "--parent-id", "mk8scluster-e00x", "--no-preflight-check", "--dry-run"},
       "Error: if any flags in the group [no-preflight-check dry-run auto-approve] are set none of the others can "
       "be; [dry-run no-preflight-check] were all set\n"},
      {"an attached hand-written command's group", {"ai", "job", "logs", "aijob-e00x", "--follow", "--until", "1h"},
       "Error: if any flags in the group [follow until] are set none of the others can be; [follow until] were "
       "all set\n"},
      // The refusals of the flags and arguments themselves, reported alike.
      {"too many arguments", {"vpc", "network", "get", "a", "b", "c"},
       "Error: accepts at most 2 arg(s), received 3\n"},
      {"a flag value that does not parse", {"vpc", "network", "list", "--page-size", "x"},
       "Error: invalid argument \"x\" for \"--page-size\" flag: invalid syntax\n"},
      {"an unknown flag", {"vpc", "network", "list", "--bogus"},
       "Error: unknown flag --bogus for \"tarvix vpc network list\"\n\nTo see available options, use:\n"
       "    $ tarvix vpc network list --help\n"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    const size_t at = r.err.find("Error: ");
    ASSERT_NE(at, std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.substr(at), c.want) << c.name;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name << ": a call was made";
  }
}

}  // namespace
}  // namespace tarvix::flag_refusals_e2e
