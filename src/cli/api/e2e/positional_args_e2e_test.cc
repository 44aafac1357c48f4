// End-to-end tests of the positional argument of generated commands: a word
// the request has no place for is refused before any call, whatever the
// service and the kind of command, while a document's text, "-" and an ID
// where the request has one keep working. The fake's journal shows what
// was sent, and that nothing was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::positional_args_e2e {
namespace {

using nlohmann::json;

constexpr char kNetwork[] = "/tarvix.vpc.v1.NetworkService/";

class PositionalArgsE2E : public GeneratedE2E {};

TEST_F(PositionalArgsE2E, AWordTheRequestHasNoPlaceForIsRefused) {
  // The files exist: a word naming one is still not read as one.
  writeFile("net.yaml", "metadata:\n  name: from-file\n");
  writeFile("transfer.json", R"({"metadata":{"name":"from-file"}})");
  struct Kind {
    std::string name;
    std::vector<std::string> command;
  };
  const Kind kinds[] = {
      {"create", {"vpc", "network", "create"}},
      {"create of another service", {"storage", "transfer", "create"}},
      {"list", {"vpc", "network", "list"}},
      {"method without id", {"billing", "v1alpha1", "spot-price", "list-series"}},
      {"read without id", {"compute", "instance", "get-by-name"}},
  };
  struct Word {
    std::string word;
    std::string says;  // part of the refusal
  };
  const Word words[] = {
      {"net.yaml", "this command takes no ID, so \"net.yaml\" would not be used; to read the request from a file, "
                   "use --file net.yaml, or give the request document's text (json or yaml)"},
      {"transfer.json", "\"transfer.json\" would not be used; to read the request from a file, use --file "
                        "transfer.json,"},
      {"my net.yaml", "\"my net.yaml\" would not be used; to read the request from a file, use --file \"my "
                      "net.yaml\","},
      {"42", "this command takes no ID, so \"42\" would not be used"},
      {"my-network", "this command takes no ID, so \"my-network\" would not be used"},
      {"null", "\"null\" is an empty document, so it would not be used; to read the request from a file, use "
               "--file, or give the request document's text (json or yaml)"},
      {"~", "\"~\" is an empty document"},
      {"# only a comment", "\"# only a comment\" is an empty document"},
  };
  for (const Kind& k : kinds) {
    for (const Word& w : words) {
      cloud_->ClearJournal();
      auto r = run(concat(k.command, {w.word}));
      EXPECT_EQ(r.exitCode, 2) << k.name << " " << w.word << ": " << r.err;
      EXPECT_TRUE(contains(r.err, "Error: invalid positional arguments: ")) << k.name << " " << w.word << ": " << r.err;
      EXPECT_TRUE(contains(r.err, w.says)) << k.name << " " << w.word << ": " << r.err;
      EXPECT_EQ(r.out, "") << k.name << " " << w.word;
      EXPECT_TRUE(cloud_->Calls().empty()) << k.name << " " << w.word << ": a call was made";
    }
  }

  // Where the request itself takes a secret, the word may be one: the
  // refusal does not repeat it, on standard error or in the log file.
  const std::string secret = "tok-6e1c2a9f";
  for (const auto& command : std::vector<std::vector<std::string>>{{"iam", "static-key", "revoke"},
                                                                    {"iam", "static-key", "find"},
                                                                    {"kms", "symmetric-crypto", "encrypt"}}) {
    cloud_->ClearJournal();
    auto r = run(concat(command, {secret}));
    EXPECT_EQ(r.exitCode, 2) << joined(command) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "this command takes no ID, so \"**HIDDEN**\" would not be used; to read the "
                                "request from a file, use --file, or give")) << r.err;
    EXPECT_FALSE(contains(r.err + logFiles(), secret)) << joined(command);
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(command);
  }

  // A document that holds nothing, beside an ID, would leave the request as
  // the ID alone makes it: for an update, a full one that resets every field.
  const std::string id = add("tarvix.vpc.v1.Network", R"({"metadata":{"parent_id":"project-e00test","name":"n"}})");
  for (const std::string verb : {"get", "update"}) {
    for (const std::string empty : {"null", "~"}) {
      cloud_->ClearJournal();
      auto r = run({"vpc", "network", verb, id, empty});
      EXPECT_EQ(r.exitCode, 2) << verb << " " << empty << ": " << r.err;
      EXPECT_TRUE(contains(r.err, "\"" + empty + "\" is an empty document")) << r.err;
      EXPECT_TRUE(cloud_->Calls().empty()) << verb << " " << empty;
    }
  }
}

TEST_F(PositionalArgsE2E, TheArgumentsFormsKeepWorking) {
  const std::string file = writeFile("net.yaml", "metadata:\n  name: from-file\n");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdinData;
    std::string method;
    std::string sentName;  // metadata.name of the request sent
  };
  const Case cases[] = {
      {"YAML text", {"vpc", "network", "create", "metadata: {name: from-text}"}, "", "Create", "from-text"},
      {"JSON text", {"vpc", "network", "create", R"({"metadata":{"name":"from-json"}})"}, "", "Create", "from-json"},
      {"standard input", {"vpc", "network", "create", "-"}, "metadata:\n  name: from-stdin\n", "Create", "from-stdin"},
      {"--file", {"vpc", "network", "create", "--file", file}, "", "Create", "from-file"},
      {"no argument", {"vpc", "network", "create", "--name", "from-flag"}, "", "Create", "from-flag"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat(c.args, {"--format", "json"}), c.stdinData);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(lastRequest(kNetwork + c.method)["metadata"]["name"], c.sentName) << c.name;
  }

  // An empty JSON object is a document the user wrote: a list of defaults.
  cloud_->ClearJournal();
  ASSERT_EQ(run({"vpc", "network", "list", "{}"}).exitCode, 0);
  EXPECT_EQ(cloud_->CallsTo(std::string(kNetwork) + "List").size(), 1u);

  // Where the request has an ID, the word is the ID, alone or beside a
  // document.
  const std::string id = add("tarvix.vpc.v1.Network", R"({"metadata":{"parent_id":"project-e00test","name":"n"}})");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"vpc", "network", "get", id}, {"vpc", "network", "get", "{}", id}, {"vpc", "network", "get", id, "-"}}) {
    cloud_->ClearJournal();
    auto r = run(concat(args, {"--format", "json"}), "{}");
    ASSERT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    EXPECT_EQ(lastRequest(std::string(kNetwork) + "Get"), json({{"id", id}})) << joined(args);
    EXPECT_EQ(json::parse(r.out, nullptr, false)["metadata"]["name"], "n") << r.out;
  }
}

}  // namespace
}  // namespace tarvix::positional_args_e2e
