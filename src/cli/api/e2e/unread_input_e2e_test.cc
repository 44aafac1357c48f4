// End-to-end tests of --file on commands that read no request document: the
// flag is refused before anything runs, where it would have been dropped
// and the command run from its flags alone; the commands that read a
// document still do.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/text/strings.h"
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

// Edit and the operation commands take --file and run as without it: the
// same calls go out, and the run ends the same way.
TEST_F(UnreadInputE2E, FileHasNoEffectOnEditAndTheOperationCommands) {
  const std::string file = writeFile("net.yaml", "metadata:\n  name: from-file\n");
  const std::string id = add("tarvix.vpc.v1.Network", R"({"metadata":{"parent_id":"project-e00test","name":"n"}})");
  auto created = run({"vpc", "network", "update", id, "--labels", "a=b", "--async"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  const std::string operation(text::TrimSpace(created.out));
  struct Case {
    std::vector<std::string> args;
    std::string method;  // the call it makes, once
    int exitCode;
  };
  const Case cases[] = {
      // The editor fails: the resource was read, nothing was written.
      {{"vpc", "network", "edit", id}, "/tarvix.vpc.v1.NetworkService/Get", 1},
      {{"vpc", "network", "edit-by-name", "--name", "n"}, "/tarvix.vpc.v1.NetworkService/GetByName", 1},
      {{"vpc", "network", "operation", "list", "--resource-id", id}, "/tarvix.common.v1.OperationService/List", 0},
      {{"vpc", "network", "operation", "get", operation}, "/tarvix.common.v1.OperationService/Get", 0},
      {{"vpc", "network", "operation", "wait", operation}, "/tarvix.common.v1.OperationService/Get", 0},
  };
  for (const Case& c : cases) {
    std::vector<nlohmann::json> sent;
    std::vector<std::string> outs;
    for (const bool withFile : {false, true}) {
      cloud_->ClearJournal();
      auto r = run(withFile ? concat(c.args, {"--file", file}) : c.args, "", {{"TARVIX_EDITOR", "false"}});
      EXPECT_EQ(r.exitCode, c.exitCode) << joined(c.args) << (withFile ? " --file" : "") << ": " << r.err;
      ASSERT_EQ(cloud_->CallsTo(c.method).size(), 1u) << joined(c.args) << ": " << r.err;
      EXPECT_FALSE(contains(r.err, "--file")) << r.err;
      sent.push_back(lastRequest(c.method));
      outs.push_back(r.out);
    }
    EXPECT_EQ(sent[0], sent[1]) << joined(c.args);
    EXPECT_EQ(outs[0], outs[1]) << joined(c.args);
  }
}

// Where --file is refused, nothing offers it: help, its structured form,
// completion and the reference pages; -f there is still the global flag's,
// which takes a value. Where it is read, all offer it.
TEST_F(UnreadInputE2E, NothingOffersTheFileWhereItIsRefused) {
  struct Case {
    std::vector<std::string> path;
    std::string page;  // the reference page, below reference/
    bool offered;
  };
  const Case cases[] = {
      {{"ai", "job", "logs"}, "ai/job/logs.md", false},
      {{"version"}, "version.md", false},
      {{"vpc", "network", "operation", "get"}, "vpc/network/operation/get.md", true},
      {{"vpc", "network", "edit"}, "vpc/network/edit.md", true},
      {{"vpc", "network", "create"}, "vpc/network/create.md", true},
  };
  const std::string site = home_ + "/site";
  auto generated = run({"docs", "generate", site});
  ASSERT_EQ(generated.exitCode, 0) << generated.err;
  for (const Case& c : cases) {
    const std::string name = joined(c.path);
    auto help = run(concat(c.path, {"--help"}));
    ASSERT_EQ(help.exitCode, 0) << name << ": " << help.err;
    EXPECT_EQ(help.out.find("--file") != std::string::npos, c.offered) << name << "\n" << help.out;
    auto structured = run(concat(c.path, {"--help", "--format", "json"}));
    ASSERT_EQ(structured.exitCode, 0) << name << ": " << structured.err;
    bool listed = false;
    const nlohmann::json doc = nlohmann::json::parse(structured.out);
    for (const auto& f : doc["global_flags"]) listed = listed || f["name"] == "file";
    EXPECT_EQ(listed, c.offered) << name;
    for (const std::string typed : {"--fi", "-"}) {
      std::vector<std::string> words = {"__complete"};
      words = concat(concat(words, c.path), {typed});
      auto completed = run(words);
      ASSERT_EQ(completed.exitCode, 0) << name << ": " << completed.err;
      EXPECT_EQ(completed.out.find("--file\t") != std::string::npos, c.offered) << name << " " << typed << "\n"
                                                                             << completed.out;
      if (typed == "-") EXPECT_EQ(completed.out.find("\n-f\t") != std::string::npos, c.offered) << name;
    }
    std::ifstream in(site + "/reference/" + c.page);
    ASSERT_TRUE(in) << c.page;
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(page.find("--file") != std::string::npos, c.offered) << c.page;
  }

  struct Bare {
    std::vector<std::string> args;
    std::string err;
  };
  const Bare bare[] = {
      {{"ai", "job", "logs", "aijob-e00abc", "-f"}, "Error: flag needs an argument: 'f' in -f\n"},
      {{"ai", "job", "logs", "-f", "--tail", "5", "aijob-e00abc"},
       "Error: the --file flag would not be used: tarvix ai job logs reads no request document; give its settings "
       "with its own flags (tarvix ai job logs --help lists them)\n"},
      {{"version", "-f"}, "Error: flag needs an argument: 'f' in -f\n"},
  };
  for (const Bare& b : bare) {
    cloud_->ClearJournal();
    auto r = run(b.args);
    EXPECT_EQ(r.exitCode, 2) << joined(b.args) << ": " << r.err;
    EXPECT_EQ(r.err, b.err) << joined(b.args);
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(b.args) << ": a call was made";
  }
}

}  // namespace
}  // namespace tarvix::unread_input_e2e
