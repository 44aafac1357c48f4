// End-to-end tests of the global --file on the hand-written commands, which
// read no request document: where one makes something from its flags alone
// (a resource, a key, a profile, a credential entry, a program file) the
// flag is refused before anything runs, since the file would be dropped
// unread; every other one runs as without it. The commands made from an API
// method read the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/text/strings.h"
#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::unread_input_e2e {
namespace {

class UnreadInputE2E : public GeneratedE2E {};

// The files of the home folder, by path below it, without the run logs.
std::map<std::string, std::string> filesBelow(const std::string& home) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = std::filesystem::relative(entry.path(), home).string();
    if (path.starts_with(".tarvix/logs/")) continue;
    std::ifstream in(entry.path());
    out[path].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

TEST_F(UnreadInputE2E, FileIsRefusedWhereSomethingIsMadeFromFlags) {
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
      {"ai create", {"--type", "job", "--image", "i"}, own},
      {"ai job run", {"--cpu", "amd:4", "--detach"}, own},
      // An endpoint on this machine, should the flag ever be let through.
      {"profile create", {"fresh", "--endpoint", cloud_->Address()}, own},
      {"iam auth-public-key generate", {"--service-account-id", "serviceaccount-e00abc", "--output", "key.json"},
       own + ", such as --service-account-id, --output"},
      {"mk8s cluster get-credentials", {"mk8scluster-e00abc"}, own},
      {"mk8s v1alpha1 cluster get-credentials", {"mk8scluster-e00abc"}, own},
      {"registry configure-helper", {}, ""},
      {"registry create-helper", {}, ""},
      {"tunnel ssh-config", {}, own + ", such as --print, --remove"},
      {"update", {}, ""},
  };
  const auto before = filesBelow(home_);
  for (const Case& c : cases) {
    std::vector<std::string> words;
    for (size_t at = 0; at < c.path.size(); at = c.path.find(' ', at) + 1) {
      words.push_back(c.path.substr(at, c.path.find(' ', at) - at));
      if (c.path.find(' ', at) == std::string::npos) break;
    }
    for (const std::string flag : {"--file", "-f"}) {
      cloud_->ClearJournal();
      // Were the flag let through, the update would look for a release on
      // a loopback port where nothing listens.
      auto r = run(concat(concat(words, c.rest), {flag, file}), "",
                   {{"TARVIX_EDITOR", "false"}, {"TARVIX_RELEASE_BASE_URL", "http://127.0.0.1:9/"}});
      EXPECT_EQ(r.exitCode, 2) << c.path << ": " << r.err;
      const std::string help = c.flags.empty() ? "" : " (tarvix " + c.path + " --help lists them)";
      EXPECT_EQ(r.err, "Error: the --file flag would not be used: tarvix " + c.path + " reads no request document" +
                           c.flags + help + "\n")
          << c.path;
      EXPECT_EQ(r.out, "") << c.path;
      EXPECT_TRUE(cloud_->Calls().empty()) << c.path << ": a call was made";
      EXPECT_EQ(filesBelow(home_), before) << c.path << ": a file was written";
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

// Every other hand-written command takes --file and runs as without it:
// the same calls with the same requests, the same output, the same files
// left in the home folder and the same end, from the same start.
TEST_F(UnreadInputE2E, FileHasNoEffectWhereNothingIsMadeFromFlags) {
  const std::string file = writeFile("in.yaml", "metadata:\n  name: from-file\n");
  writeFile(".tarvix/config.yaml",
            "default: dev\nprofiles:\n  dev:\n    parent-id: project-e00test\n  other:\n    parent-id: project-e00other\n");
  const auto start = filesBelow(home_);
  const std::string job = add("tarvix.ai.v1.Job", R"({"metadata":{"parent_id":"project-e00test","name":"train"}})");
  const std::string cluster =
      add("tarvix.mk8s.v1.Cluster", R"({"metadata":{"parent_id":"project-e00test","name":"k"}})");
  // The token's first use asks who the caller is.
  answer("/tarvix.iam.v1.ProfileService/Get", "{}");
  answer("/tarvix.ai.v1.HardwareService/List", R"({"items":[{"selector":"amd:4","cpu_family":"amd","payg_vcpu":4}]})");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string stdinData;
  };
  const Case cases[] = {
      {{"version"}, 0},
      {{"iam", "get-access-token"}, 0},
      {{"profile", "list"}, 0},
      {{"profile", "current"}, 0},
      {{"profile", "activate", "other"}, 0},
      {{"profile", "delete", "other"}, 0},
      {{"config", "list"}, 0},
      {{"config", "get", "parent-id"}, 0},
      {{"config", "set", "parent-id", "project-e00set"}, 0},
      {{"config", "unset", "parent-id"}, 0},
      {{"feedback", "disable"}, 0},
      {{"ai", "job", "get", job}, 0},
      {{"ai", "get", job, "--format", "json"}, 0},
      {{"ai", "job", "list"}, 0},
      {{"ai", "list"}, 0},
      {{"ai", "hardware", "list", "--parent-id", "project-e00test", "--region", "eu-north1"}, 0},
      {{"ai", "workbay", "template", "list"}, 0},
      {{"mk8s", "cluster", "describe", cluster}, 0},
      {{"mk8s", "cluster", "get-token", "--format", "json"}, 0},
      {{"registry", "docker-credential", "get"}, 0, "cr.eu-north1.tarvix.cloud\n"},
      {{"docs", "mcp"}, 0},
      {{"__post_update_hook"}, 0},
      // Ends the same way: an error before anything is sent.
      {{"quillo"}, 3},
  };
  for (const Case& c : cases) {
    struct Seen {
      testing::ProcessResult result;
      std::vector<std::string> calls;  // method and request, in the order sent
      std::map<std::string, std::string> files;
    };
    std::vector<Seen> seen;
    for (const bool withFile : {false, true}) {
      // Each run starts from the same files.
      for (const auto& [path, content] : filesBelow(home_)) {
        if (!start.count(path)) std::filesystem::remove(home_ + "/" + path);
      }
      for (const auto& [path, content] : start) writeFile(path, content);
      cloud_->ClearJournal();
      Seen s{run(withFile ? concat(c.args, {"--file", file}) : c.args, c.stdinData), {}, {}};
      EXPECT_EQ(s.result.exitCode, c.exitCode) << joined(c.args) << (withFile ? " --file" : "") << ": " << s.result.err;
      for (const auto& call : cloud_->Calls()) s.calls.push_back(call.method + " " + call.requestJSON);
      // Lists of several services go out at once.
      std::sort(s.calls.begin(), s.calls.end());
      s.files = filesBelow(home_);
      seen.push_back(std::move(s));
    }
    const std::string name = joined(c.args);
    EXPECT_EQ(seen[0].result.out, seen[1].result.out) << name;
    EXPECT_EQ(seen[0].result.err, seen[1].result.err) << name;
    EXPECT_EQ(seen[0].calls, seen[1].calls) << name;
    EXPECT_EQ(seen[0].files, seen[1].files) << name;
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
      {{"ai", "job", "create"}, "ai/job/create.md", false},
      {{"profile", "create"}, "profile/create.md", false},
      {{"mk8s", "cluster", "get-credentials"}, "mk8s/cluster/get-credentials.md", false},
      {{"update"}, "update.md", false},
      {{"ai", "job", "logs"}, "ai/job/logs.md", true},
      {{"version"}, "version.md", true},
      {{"profile", "update"}, "profile/update.md", true},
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
      {{"ai", "job", "create", "--image", "i", "-f"}, "Error: flag needs an argument: 'f' in -f\n"},
      {{"ai", "job", "create", "-f", "--image", "i"},
       "Error: the --file flag would not be used: tarvix ai job create reads no request document; give its settings "
       "with its own flags, such as --image (tarvix ai job create --help lists them)\n"},
      {{"ai", "job", "logs", "aijob-e00abc", "-f"}, "Error: flag needs an argument: 'f' in -f\n"},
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
