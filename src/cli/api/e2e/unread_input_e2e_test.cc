// End-to-end tests of --file on commands that read no request document: the
// flag is refused before anything runs, where it would have been dropped
// and the command run from its flags alone; the commands that read a
// document still do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::unread_input_e2e {
namespace {

class UnreadInputE2E : public GeneratedE2E {};

TEST_F(UnreadInputE2E, FileIsRefusedWhereNoDocumentIsRead) {
  const std::string file = writeFile("req.yaml", "metadata:\n  name: from-file\n");
  struct Case {
    std::string path;               // the command
    std::vector<std::string> rest;  // its other arguments
    std::string flags;              // what the refusal says of its flags
  };
  const std::string own = "; give its settings with its own flags";
  const Case cases[] = {
      // The required flags, else the few the command has, are named.
      {"ai job create", {"--image", "i", "--async"}, own + ", such as --image"},
      {"ai endpoint create", {"--image", "i", "--async"}, own + ", such as --image"},
      {"ai workbay create", {"--async"}, own},
      {"vpc network edit", {"vpcnetwork-e00abc"}, own + ", such as --editor, --id, --async"},
      {"vpc network operation list", {}, own + ", such as --resource-id"},
      {"version", {}, own + ", such as --full"},
      {"iam get-access-token", {}, ""},
      {"profile list", {}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    for (size_t at = 0; at < c.path.size(); at = c.path.find(' ', at) + 1) {
      words.push_back(c.path.substr(at, c.path.find(' ', at) - at));
      if (c.path.find(' ', at) == std::string::npos) break;
    }
    for (const std::string flag : {"--file", "-f"}) {
      cloud_->ClearJournal();
      auto r = run(concat(concat(words, c.rest), {flag, file}), "", {{"TARVIX_EDITOR", "false"}});
      EXPECT_EQ(r.exitCode, 2) << c.path << ": " << r.err;
      const std::string help = c.flags.empty() ? "" : " (tarvix " + c.path + " --help lists them)";
      EXPECT_EQ(r.err, "Error: the --file flag would not be used: tarvix " + c.path + " reads no request document" +
                           c.flags + help + "\n")
          << c.path;
      EXPECT_EQ(r.out, "") << c.path;
      EXPECT_TRUE(cloud_->Calls().empty()) << c.path << ": a call was made";
    }
  }

  // A command made from an API method reads it, also where a hand-written
  // run stands in front of it.
  cloud_->ClearJournal();
  auto created = run({"vpc", "network", "create", "--file", file, "--format", "json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(lastRequest("/tarvix.vpc.v1.NetworkService/Create")["metadata"]["name"], "from-file");
  const std::string cancel = writeFile("cancel.yaml", "id: aijob-e00fromfile\n");
  cloud_->ClearJournal();
  (void)run({"ai", "job", "cancel", "--file", cancel, "--async"});
  EXPECT_EQ(lastRequest("/tarvix.ai.v1.JobService/Cancel")["id"], "aijob-e00fromfile");
}

}  // namespace
}  // namespace tarvix::unread_input_e2e
