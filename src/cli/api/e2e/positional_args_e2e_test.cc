// End-to-end tests of the positional argument of generated commands: a word
// the request has no place for is refused before any call, whatever the
// service and the kind of command, while a document's text, "-" and an ID
// where the request has one keep working. The fake's journal shows what
// was sent, and that nothing was.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::positional_args_e2e {
namespace {

using nlohmann::json;

constexpr char kNetwork[] = "/tarvix.vpc.v1.NetworkService/";

class PositionalArgsE2E : public GeneratedE2E {
 protected:
  // The run is refused: exit 2, want as the end of standard error (a
  // deprecated group warns first), and no call. Returns standard error and
  // the log files.
  std::string expectRefused(const std::string& name, const std::vector<std::string>& args, const std::string& want) {
    cloud_->ClearJournal();
    auto r = run(args, "", {{"TARVIX_EDITOR", "false"}});
    EXPECT_EQ(r.exitCode, 2) << name << ": " << r.err;
    EXPECT_EQ(r.err.substr(std::min(r.err.find("Error: "), r.err.size())), "Error: " + want) << name;
    EXPECT_TRUE(cloud_->Calls().empty()) << name << ": a call was made";
    return r.err + logFiles();
  }
};

TEST_F(PositionalArgsE2E, AWordTheRequestHasNoPlaceForIsRefused) {
  // The files exist: a word naming one is still not read as one.
  writeFile("net.yaml", "metadata:\n  name: from-file\n");
  writeFile("transfer.json", R"({"metadata":{"name":"from-file"}})");
  writeFile("my net.yaml", "metadata:\n  name: from-file\n");
  struct Kind {
    std::string name;
    std::vector<std::string> command;
  };
  const Kind kinds[] = {
      {"create", {"vpc", "network", "create"}},
      {"create of another service", {"storage", "bucket", "create"}},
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
      {"my net.yaml", "\"my net.yaml\" would not be used; to read the request from a file, use --file 'my "
                      "net.yaml',"},
      {"missing.yaml", "this command takes no ID, so \"missing.yaml\" would not be used; it reads as a file's name, "
                       "but no such file exists"},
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

// The refusal names the flag the word most likely belongs to. Where the
// request holds a secret at any depth, a word that may be one (neither an ID
// nor an existing file's name) is named by its place: its text reaches
// neither standard error nor the log file, not even in the hint.
TEST_F(PositionalArgsE2E, TheRefusalNamesTheFlagAndHidesWhatMayBeSecret) {
  writeFile("req.json", R"({"metadata":{"name":"from-file"}})");
  // Documents that do not parse are read as words: their secrets with them.
  const std::string secret = "V7secretPayload";
  const std::string brokenSecret = "spec: {secret_version: {payload: [{key: k, string_value: \"" + secret + "\"}]}";
  const std::string brokenVersion = "payload: [{key: k, string_value: \"" + secret + "\"}";
  const std::string brokenUserData = "spec: {cloud_init_user_data: \"" + secret + "\"";
  const std::string brokenRelease = "spec: {sensitive: {password: \"" + secret + "\"}";
  const std::string token = "tv1." + secret + ".SIGNATURE";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // the refusal, after "Error: invalid positional arguments: "
  };
  const std::string noID = "this command takes no ID, so ";
  const std::string fileHint = " would not be used; to read the request from a file, use --file";
  const std::string docHint = ", or give the request document's text (json or yaml)\n";
  const std::string first = "the first positional argument";
  const Case cases[] = {
      // A flag of the request, by what the word reads as.
      {"a name", {"vpc", "network", "get-by-name", "mynet"}, noID + "\"mynet\" would not be used; did you mean --name mynet?\n"},
      {"a family", {"compute", "image", "get-latest-by-family", "ubuntu22.04"},
       noID + "\"ubuntu22.04\" would not be used; did you mean --image-family ubuntu22.04?\n"},
      {"an instance ID", {"compute", "maintenance", "get-by-instance", "computeinstance-e00abc"},
       noID + "\"computeinstance-e00abc\" would not be used; did you mean --instance-id computeinstance-e00abc?\n"},
      {"a parent ID", {"compute", "instance", "list-operations-by-parent", "project-e00abc"},
       noID + "\"project-e00abc\" would not be used; did you mean --parent-id project-e00abc?\n"},
      {"a file beside an ID", {"iam", "v2", "project", "update", "project-e00abc", "p.yaml"},
       "use one for ID and another for input data (json or yaml); did you mean --file p.yaml?\n"},
      // A secret anywhere in the request: the word by its place.
      {"a token", {"iam", "static-key", "find", token}, noID + first + " would not be used; did you mean to give it with --token?\n"},
      {"a token to revoke", {"iam", "static-key", "revoke", token},
       noID + first + " would not be used; did you mean to give it with --token?\n"},
      {"a secret's document", {"keyhoard", "secret", "create", brokenSecret}, noID + first + fileHint + docHint},
      {"a vault secret's document", {"vaultcrate", "secret", "create", brokenSecret}, noID + first + fileHint + docHint},
      {"a version's document", {"keyhoard", "secret-version", "create", brokenVersion}, noID + first + fileHint + docHint},
      {"a release's document", {"applications", "v1alpha1", "k8s-release", "create", brokenRelease},
       noID + first + fileHint + docHint},
      {"a node group's document", {"mk8s", "node-group", "create", brokenUserData}, noID + first + fileHint + docHint},
      {"an instance's document", {"compute", "instance", "create", brokenUserData}, noID + first + fileHint + docHint},
      {"a plaintext", {"kms", "symmetric-crypto", "encrypt", secret}, noID + first + fileHint + docHint},
      // Beside a secret, what cannot be one is shown.
      {"a tenant ID", {"iam", "tenant-user-account", "list", "tenant-e00abc"},
       noID + "\"tenant-e00abc\" would not be used; did you mean --parent-id tenant-e00abc?\n"},
      {"a key ID", {"kms", "symmetric-crypto", "encrypt", "kmssymkey-e00abc"},
       noID + "\"kmssymkey-e00abc\" would not be used; did you mean --key-id kmssymkey-e00abc?\n"},
      {"an existing file", {"keyhoard", "secret", "create", "req.json"}, noID + "\"req.json\"" + fileHint + " req.json" + docHint},
      {"null", {"keyhoard", "secret", "create", "null"},
       "\"null\" is an empty document, so it would not be used; to read the request from a file, use --file" + docHint},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(contains(expectRefused(c.name, c.args, "invalid positional arguments: " + c.want), secret)) << c.name;
  }
}

// A create's word points to the flag of the new resource's name, or to the
// one ID flag whose type fits; an ID no flag takes, whole or cut short, is
// said to be one.
TEST_F(PositionalArgsE2E, ACreatesWordPointsToTheNameOrTheIDFlag) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // the refusal, after "Error: invalid positional arguments: this command takes no ID, so "
  };
  const Case cases[] = {
      {"a name", {"vpc", "network", "create", "mynet"}, "\"mynet\" would not be used; did you mean --name mynet?\n"},
      {"a name shaped as an ID", {"vpc", "network", "create", "test-net"},
       "\"test-net\" would not be used; did you mean --name test-net?\n"},
      {"a name of a secret", {"keyhoard", "secret", "create", "ks3"},
       "the first positional argument would not be used; did you mean to give it with --name?\n"},
      {"the parent's ID", {"vpc", "network", "create", "project-e00abc"},
       "\"project-e00abc\" would not be used; did you mean --parent-id project-e00abc?\n"},
      {"an ID a nested flag takes", {"compute", "disk", "create", "computeimage-e00abc"},
       "\"computeimage-e00abc\" would not be used; did you mean --source-image-id computeimage-e00abc?\n"},
      {"the resource's own ID", {"compute", "instance", "create", "computeinstance-e00abc"},
       "\"computeinstance-e00abc\" would not be used; it reads as a computeinstance ID, and a create takes no ID of "
       "the kind it makes; a name is given with --name\n"},
      {"an ID cut short, beside secrets", {"compute", "instance", "create", "computeinstance-e00"},
       "the first positional argument would not be used; it reads as the start of a computeinstance ID, too short to "
       "be one; a name is given with --name\n"},
      {"a key's identity", {"iam", "access-key", "activate", "accesskey-e00k"},
       "\"accesskey-e00k\" would not be used; did you mean --id-id accesskey-e00k?\n"},
      {"a key's identity of another form", {"iam", "access-key", "deactivate", "AKIAEXAMPLE"},
       "\"AKIAEXAMPLE\" would not be used; did you mean --id-aws-access-key-id AKIAEXAMPLE?\n"},
      {"a key's ID of another form", {"iam", "access-key", "get-by-aws-id", "AKIAEXAMPLE"},
       "\"AKIAEXAMPLE\" would not be used; did you mean --aws-access-key-id AKIAEXAMPLE?\n"},
  };
  for (const Case& c : cases) {
    expectRefused(c.name, c.args, "invalid positional arguments: this command takes no ID, so " + c.want);
  }
}

// Plain words, numbers and IDs of any kind are IDs: each goes out as it was
// given, as the argument or with --id, also empty or with a line end, and
// the service's answer gives the outcome (not found: 13). The fake's IDs of
// a kind the schema does not name are read like any other.
TEST_F(PositionalArgsE2E, AWordGivenAsAnIDIsSentAsItStands) {
  const std::string net = add("tarvix.vpc.v1.Network", R"({"metadata":{"parent_id":"project-e00test","name":"n"}})");
  const std::string fed = add("tarvix.iam.v1.Federation", R"({"metadata":{"parent_id":"tenant-e00test","name":"f"}})");
  const std::string disk = "/tarvix.compute.v1.DiskService/";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;  // the call made
    std::string id;      // the ID it carries
    int exitCode;
  };
  const Case cases[] = {
      {"a name", {"compute", "disk", "get", "my-disk"}, disk + "Get", "my-disk", 13},
      {"a number", {"vpc", "network", "get", "12345"}, std::string(kNetwork) + "Get", "12345", 13},
      {"an ID in upper case", {"compute", "disk", "get", "COMPUTEDISK-E00ABC"}, disk + "Get", "COMPUTEDISK-E00ABC", 13},
      {"an ID of another kind", {"compute", "disk", "get", "vpcnetwork-e00abc"}, disk + "Get", "vpcnetwork-e00abc", 13},
      {"a name with a blank", {"iam", "federation", "get", "My Fed"}, "/tarvix.iam.v1.FederationService/Get", "My Fed",
       13},
      {"a delete of a name", {"compute", "disk", "delete", "my-disk"}, disk + "Delete", "my-disk", 13},
      {"a name with --id", {"vpc", "network", "delete", "--id", "mynet"}, std::string(kNetwork) + "Delete", "mynet", 13},
      // The edit's read failing is an extra call's error.
      {"a name to edit", {"vpc", "network", "edit", "mynet"}, std::string(kNetwork) + "Get", "mynet", 53},
      {"a file's name to an update", {"vpc", "network", "update", "net.yaml"}, std::string(kNetwork) + "Update",
       "net.yaml", 13},
      {"a name beside a document", {"vpc", "network", "get", "{}", "mynet"}, std::string(kNetwork) + "Get", "mynet",
       13},
      {"a name to a command that waits", {"iam", "tenant-user-account", "block", "someuser"},
       "/tarvix.iam.v1.TenantUserAccountService/Block", "someuser", 13},
      {"a CRLF line end", {"compute", "disk", "get", "computedisk-e00abc\r"}, disk + "Get", "computedisk-e00abc\r", 13},
      {"a blank at the end", {"compute", "disk", "get", "computedisk-e00abc "}, disk + "Get", "computedisk-e00abc ", 13},
      {"a line end with --id", {"iam", "group", "delete", "--id", "group-e00abc\n"}, "/tarvix.iam.v1.GroupService/Delete",
       "group-e00abc\n", 13},
      {"an operation's with a line end", {"vpc", "network", "operation", "get", "vpcoperation-e00abc\r"},
       "/tarvix.common.v1.OperationService/Get", "vpcoperation-e00abc\r", 13},
      {"an empty argument", {"vpc", "network", "get", ""}, std::string(kNetwork) + "Get", "", 13},
      {"an empty --id", {"compute", "disk", "delete", "--id", ""}, disk + "Delete", "", 13},
      {"no ID at all", {"compute", "disk", "delete"}, disk + "Delete", "", 13},
      {"an empty ID to edit", {"vpc", "network", "edit", ""}, std::string(kNetwork) + "Get", "", 53},
      {"the cluster's credentials of a name", {"mk8s", "cluster", "get-credentials", "my-cluster", "--external"},
       "/tarvix.mk8s.v1.ClusterService/Get", "my-cluster", 13},
      {"an existing network", {"vpc", "network", "get", net}, std::string(kNetwork) + "Get", net, 0},
      {"an ID of a type the schema does not name", {"iam", "federation", "get", fed},
       "/tarvix.iam.v1.FederationService/Get", fed, 0},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, "", {{"TARVIX_EDITOR", "false"}});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    ASSERT_EQ(cloud_->CallsTo(c.method).size(), 1u) << c.name << ": " << r.err;
    // An update names its resource in its metadata; an empty ID is left out.
    json sent = lastRequest(c.method);
    if (sent.contains("metadata")) sent = sent["metadata"];
    EXPECT_EQ(sent.value("id", std::string()), c.id) << c.name << ": " << sent.dump();
  }
  // The federation's type word is the fake's own: no kind of the schema.
  EXPECT_TRUE(fed.starts_with("iamfederation-")) << fed;

  // The schema sets no rule on a delete's ID: in validate-only mode the same
  // requests pass, and nothing is sent.
  const std::map<std::string, std::string> validateOnly = {
      {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};
  const std::vector<std::vector<std::string>> deletes = {
      {"compute", "disk", "delete"}, {"compute", "disk", "delete", "--id", ""}, {"compute", "disk", "delete", "my-disk"}};
  for (const auto& args : deletes) {
    cloud_->ClearJournal();
    auto r = run(args, "", validateOnly);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(args);
  }
}

// What stays refused before any call: a document or "-" given to a read that
// takes none, and an empty word that would be dropped, beside an ID or
// where the command takes none.
TEST_F(PositionalArgsE2E, AWordThatWouldBeDroppedIsRefused) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // the whole refusal
  };
  const Case cases[] = {
      {"a document to a job's get", {"ai", "job", "get", "aijob-e00abc", "{}"},
       "invalid positional arguments: tarvix ai job get reads no request document, so the second positional argument "
       "would not be used"},
      {"standard input to a Workbay's get", {"ai", "workbay", "get", "-"},
       "invalid positional arguments: tarvix ai workbay get reads no request document, so the first positional "
       "argument would not be used"},
      {"an empty word to a create", {"vpc", "network", "create", "", "--name", "n"},
       "invalid positional arguments: the first positional argument is empty, so it would not be used"},
      {"an empty document beside an ID", {"vpc", "network", "update", "vpcnetwork-e00abc", ""},
       "invalid positional arguments: the second positional argument is empty, so it would not be used"},
  };
  for (const Case& c : cases) expectRefused(c.name, c.args, c.want + "\n");
}

// A word that reads as an ID, where the command wants it by flag, points to
// the flag the request has for it: the one ID flag of a request that holds
// nothing else, under the name help shows; the flag of its kind. An ID is
// never the parent of its own kind: a read points to get, a create says that
// no flag takes one. A command whose request has no field takes no word.
TEST_F(PositionalArgsE2E, AnIDWhereTheCommandWantsItByFlag) {
  const std::string noID = "invalid positional arguments: this command takes no ID, so ";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {"an export's operation", {"logging", "export", "get", "operation-e00abc"},
       noID + "\"operation-e00abc\" would not be used; did you mean --id operation-e00abc?"},
      {"an export to cancel", {"logging", "v1", "export", "cancel", "oplogexport-e00abc"},
       noID + "\"oplogexport-e00abc\" would not be used; did you mean --id oplogexport-e00abc?"},
      {"a request without fields", {"iam", "profile", "get", "useraccount-e00abc"},
       noID + "\"useraccount-e00abc\" would not be used; it takes no arguments"},
      {"a by-name read given the ID", {"compute", "instance", "get-by-name", "computeinstance-e00abc"},
       noID + "\"computeinstance-e00abc\" would not be used; it reads as a computeinstance ID, and no flag of this "
              "command takes one; to read that resource, use tarvix compute instance get computeinstance-e00abc"},
      {"a create given an ID of its kind", {"vpc", "network", "create", "vpcnetwork-e00abc"},
       noID + "\"vpcnetwork-e00abc\" would not be used; it reads as a vpcnetwork ID, and a create takes no ID of the "
              "kind it makes; a name is given with --name"},
      {"a disk's create", {"compute", "disk", "create", "computedisk-e00abc"},
       noID + "\"computedisk-e00abc\" would not be used; it reads as a computedisk ID, and a create takes no ID of "
              "the kind it makes; a name is given with --name"},
  };
  for (const Case& c : cases) expectRefused(c.name, c.args, c.want + "\n");

  // The cluster's credentials take its ID as the help shows, on every path.
  for (const std::vector<std::string>& path :
       {std::vector<std::string>{"mk8s", "cluster"}, {"mk8s", "v1", "cluster"}}) {
    cloud_->ClearJournal();
    auto r = run(concat(path, {"get-credentials", "mk8scluster-e00abc", "--external"}));
    EXPECT_EQ(r.exitCode, 13) << joined(path) << ": " << r.err;
    EXPECT_EQ(lastRequest("/tarvix.mk8s.v1.ClusterService/Get"), json({{"id", "mk8scluster-e00abc"}})) << joined(path);
  }
  // Where only a flag takes the ID, the help lists no argument.
  auto help = run({"logging", "export", "get", "--help"});
  EXPECT_FALSE(contains(help.out, "POSITIONAL ARGUMENTS")) << help.out;
  EXPECT_TRUE(contains(run({"mk8s", "cluster", "get-credentials", "--help"}).out, "POSITIONAL ARGUMENTS"));
}

// A hint never makes a word replace or stand for what it is not: a word
// beside a flag already given is extra, a file's name that names no file
// says so, and an update's file is given with --file.
TEST_F(PositionalArgsE2E, HintsThatNeitherReplaceNorInvent) {
  writeFile("net.yaml", "metadata:\n  name: from-file\n");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {"a word beside the name given", {"vpc", "network", "create", "--name", "mynet2", "extra"},
       "invalid positional arguments: this command takes no ID, so \"extra\" would not be used; --name is given "
       "already, so it is a word too many"},
      {"a word beside the name given after it", {"vpc", "network", "create", "extra", "--name", "mynet2"},
       "invalid positional arguments: this command takes no ID, so \"extra\" would not be used; --name is given "
       "already, so it is a word too many"},
      {"a file that does not exist", {"vpc", "network", "create", "missing.yaml"},
       "invalid positional arguments: this command takes no ID, so \"missing.yaml\" would not be used; it reads as a "
       "file's name, but no such file exists"},
  };
  for (const Case& c : cases) expectRefused(c.name, c.args, c.want + "\n");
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
