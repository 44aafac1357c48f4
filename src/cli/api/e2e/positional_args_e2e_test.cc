// End-to-end tests of the positional argument of generated commands. A word
// read as an ID, where the request has none, is not used: reads and changes
// send the request the flags and the document make, and the service answers.
// A create, and an encrypt given no other plaintext, refuse it before any
// call, since what they make would be made without it. A document's text,
// "-", "null" and the empty text, and an ID where the request has one, are
// read. The fake's journal shows what was sent, and that nothing was.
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

  struct Sent {
    int exitCode = 0;
    std::string method;  // the first call's
    json request;
    std::string shown;  // standard output and error, and the log files
  };
  Sent send(const std::vector<std::string>& args, const std::string& stdinData = "") {
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    cloud_->ClearJournal();
    auto r = run(args, stdinData);
    Sent s{.exitCode = r.exitCode, .shown = r.out + r.err + logFiles()};
    const auto calls = cloud_->Calls();
    if (!calls.empty()) {
      s.method = calls.front().method;
      s.request = json::parse(calls.front().requestJSON, nullptr, false);
    }
    return s;
  }

  // The command given the word sends the request it sends without it, as
  // its first call, and ends the same way; the word is shown nowhere.
  // Returns that request.
  json expectSentWithout(const std::string& name, const std::vector<std::string>& command, const std::string& word,
                         const std::vector<std::string>& flags = {}, const std::string& stdinData = "") {
    const Sent without = send(concat(command, flags), stdinData);
    const Sent with = send(concat(concat(command, {word}), flags), stdinData);
    EXPECT_FALSE(with.method.empty()) << name << ": nothing was sent\n" << with.shown;
    EXPECT_EQ(with.method, without.method) << name;
    EXPECT_EQ(with.request, without.request) << name;
    EXPECT_EQ(with.exitCode, without.exitCode) << name << "\n" << with.shown;
    const bool given = std::find(flags.begin(), flags.end(), word) != flags.end();
    EXPECT_TRUE(given || !contains(with.shown, word)) << name << ": the word was shown\n" << with.shown;
    return with.request;
  }
};

// Reads send their request without the word: lists, reads by name or by
// another key, reads of the operations of a parent, of a default, of a
// family's latest, of what a request without fields names. Where a field
// the word might have filled stays empty, the service refuses it.
TEST_F(PositionalArgsE2E, AReadSendsItsRequestWithoutTheWord) {
  writeFile("net.yaml", "metadata:\n  name: from-file\n");
  struct Case {
    std::string name;
    std::vector<std::string> command;
    std::string word;
    std::vector<std::string> flags = {};
  };
  const std::string token = "tv1.V7readTokenPayload.SIGNATURE";
  const Case cases[] = {
      {"a list", {"vpc", "network", "list"}, "my-network"},
      {"a list given an existing file's name", {"vpc", "network", "list"}, "net.yaml"},
      {"a list given its parent", {"vpc", "network", "list"}, "project-e00abc", {"--parent-id", "project-e00other"}},
      {"a list of a v1alpha1 area", {"vpc", "v1alpha1", "network", "list"}, "vpcnetwork-e00abc"},
      {"a disk list given a disk", {"compute", "disk", "list"}, "computedisk-e00abc"},
      {"a list by disk given the disk", {"compute", "disk-snapshot", "list-by-disk"}, "computedisk-e00abc"},
      {"an aggregated list", {"compute", "disk", "list-aggregated"}, "project-e00abc"},
      {"a read by name", {"compute", "disk", "get-by-name"}, "mydisk"},
      {"a read by name given the ID", {"compute", "instance", "get-by-name"}, "computeinstance-e00abc"},
      {"a read by name beside its flag", {"vpc", "network", "get-by-name"}, "othernet", {"--name", "mynet"}},
      {"the operations of a parent", {"compute", "instance", "list-operations-by-parent"}, "project-e00abc"},
      {"a group's members", {"iam", "group-membership", "list-members"}, "group-e00abc"},
      {"what an account is a member of", {"iam", "group-membership", "list-member-of"}, "useraccount-e00abc"},
      {"a tenant's accounts", {"iam", "tenant-user-account", "list"}, "tenant-e00abc"},
      {"a key by its token", {"iam", "static-key", "find"}, token},
      {"static keys", {"iam", "static-key", "list"}, "serviceaccount-e00abc"},
      {"a v1 key by its AWS ID", {"iam", "access-key", "get-by-aws-id"}, "AKIAEXAMPLE"},
      {"a v2 key by its AWS ID", {"iam", "v2", "access-key", "get-by-aws-id"}, "AKIAEXAMPLE"},
      {"a project by name", {"iam", "v2", "project", "get-by-name"}, "myproject"},
      {"a request without fields", {"iam", "profile", "get"}, "useraccount-e00abc"},
      {"the default network", {"vpc", "network", "get-default"}, "project-e00abc"},
      {"a family's latest image", {"compute", "image", "get-latest-by-family"}, "ubuntu22.04"},
      {"an instance's maintenance", {"compute", "maintenance", "get-by-instance"}, "computeinstance-e00abc"},
      {"a resource's maintenance", {"compute", "v2", "maintenance", "get-by-resource"}, "computeinstance-e00abc"},
      {"an export by its flag's ID", {"logging", "export", "get"}, "operation-e00abc"},
      {"a method without an ID", {"billing", "v1alpha1", "spot-price", "list-series"}, "9999999999"},
      {"symmetric keys", {"kms", "symmetric-key", "list"}, "kmssymkey-e00abc"},
      {"a secret by name", {"keyhoard", "secret", "get-by-name"}, "mysecret"},
      {"secrets", {"keyhoard", "secret", "list"}, "project-e00abc"},
      {"a deprecated secret's payload", {"vaultcrate", "payload", "get"}, "vcsec-e00abc"},
      {"audit events", {"audit", "v2", "audit-event", "list"}, "tenant-e00abc"},
      {"a backup", {"msp", "postgresql", "v1alpha1", "backup", "get"}, "mybackup"},
      {"backups", {"msp", "postgresql", "v1alpha1", "backup", "list"}, "mk8scluster-e00abc"},
  };
  for (const Case& c : cases) expectSentWithout(c.name, c.command, c.word, c.flags);

  // What the cases send, read back: the word filled no field.
  EXPECT_EQ(expectSentWithout("members", {"iam", "group-membership", "list-members"}, "group-e00abc"), json::object());
  EXPECT_EQ(expectSentWithout("by name", {"compute", "disk", "get-by-name"}, "mydisk"),
            json({{"parent_id", "project-e00test"}}));
  EXPECT_EQ(expectSentWithout("find", {"iam", "static-key", "find"}, token), json::object());

  // The AI lists take no word at all, by their own rule: the framework's
  // refusal, before any call.
  for (const std::string path : {"job", "endpoint", "workbay"}) {
    expectRefused("ai " + path + " list", {"ai", path, "list", "foo"},
                  "unknown command \"foo\" for \"tarvix ai " + path + " list\"\n");
  }
}

// Changes whose field the word would have filled send the request too: the
// service refuses the empty field, or the flags already hold what the word
// held.
TEST_F(PositionalArgsE2E, AChangeSendsItsRequestWithoutTheWord) {
  const std::string token = "tv1.V7revokeTokenPayload.SIGNATURE";
  struct Case {
    std::string name;
    std::vector<std::string> command;
    std::string word;
    std::vector<std::string> flags = {};
  };
  const Case cases[] = {
      {"a revoke of a token", {"iam", "static-key", "revoke"}, token},
      {"a revoke beside its flag", {"iam", "static-key", "revoke"}, token, {"--token", "tv1.other.SIG"}},
      {"a federation's activation", {"iam", "federation", "activate"}, "federation-e00abc"},
      {"a federation's deactivation", {"iam", "federation", "deactivate"}, "federation-e00abc",
       {"--federation-id", "federation-e00abc"}},
      {"a v1 key's activation", {"iam", "access-key", "activate"}, "accesskey-e00k"},
      {"a v1 key's deactivation of another form", {"iam", "access-key", "deactivate"}, "AKIAEXAMPLE"},
      {"an activation by AWS ID", {"iam", "v2", "access-key", "activate-by-aws-id"}, "AKIAEXAMPLE"},
      {"a deactivation by AWS ID", {"iam", "v2", "access-key", "deactivate-by-aws-id"}, "AKIAEXAMPLE"},
      {"a deletion by AWS ID", {"iam", "v2", "access-key", "delete-by-aws-id"}, "AKIAEXAMPLE",
       {"--aws-access-key-id", "AKIAOTHER"}},
      {"import parameters", {"kms", "symmetric-key", "issue-import-parameters"}, "kmssymkey-e00abc"},
      {"key material beside its key's flag", {"kms", "symmetric-key", "import-key-material"}, "kmssymkey-e00abc",
       {"--key-id", "kmssymkey-e00abc", "--import-token", "dG9r", "--wrapped-key-material", "a2V5"}},
      {"a symmetric decrypt", {"kms", "symmetric-crypto", "decrypt"}, "kmssymkey-e00abc",
       {"--key-id", "kmssymkey-e00abc", "--ciphertext", "Y2lwaGVy"}},
      {"an asymmetric decrypt", {"kms", "asymmetric-crypto", "decrypt"}, "kmsasymkey-e00abc",
       {"--key-id", "kmsasymkey-e00abc", "--ciphertext", "Y2lwaGVy"}},
      {"a backup's deletion", {"msp", "postgresql", "v1alpha1", "backup", "delete"}, "mybackup"},
  };
  for (const Case& c : cases) expectSentWithout(c.name, c.command, c.word, c.flags);

  // Read back: the revoke carries an empty token, the deletion the flag's.
  EXPECT_EQ(expectSentWithout("revoke", {"iam", "static-key", "revoke"}, token), json::object());
  EXPECT_EQ(expectSentWithout("delete", {"iam", "v2", "access-key", "delete-by-aws-id"}, "AKIAEXAMPLE",
                              {"--aws-access-key-id", "AKIAOTHER"}),
            json({{"aws_access_key_id", "AKIAOTHER"}}));
}

// What a create or an encrypt makes would be made without the word, and
// reported as success: the word is refused before any call, and the refusal
// names the flag only where the word's kind fits it.
TEST_F(PositionalArgsE2E, ACreateOrAnEncryptRefusesTheWord) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string want;  // the refusal, after "Error: invalid positional arguments: this command takes no ID, so "
  };
  const Case cases[] = {
      {"a name", {"vpc", "network", "create", "mynet"}, "\"mynet\" would not be used; did you mean --name mynet?\n"},
      {"a number", {"vpc", "network", "create", "42"}, "\"42\" would not be used; did you mean --name 42?\n"},
      {"a name shaped as an ID", {"vpc", "network", "create", "test-net"},
       "\"test-net\" would not be used; did you mean --name test-net?\n"},
      {"a name of a secret", {"keyhoard", "secret", "create", "ks3"},
       "the first positional argument would not be used; did you mean to give it with --name?\n"},
      {"the parent's ID", {"vpc", "network", "create", "project-e00abc"},
       "\"project-e00abc\" would not be used; did you mean --parent-id project-e00abc?\n"},
      {"a parent the schema leaves open", {"iam", "service-account", "create", "project-e00abc"},
       "\"project-e00abc\" would not be used; did you mean --parent-id project-e00abc?\n"},
      {"a kind that is no parent", {"iam", "service-account", "create", "serviceaccount-e00zzzzzzzzzzzzzz"},
       "\"serviceaccount-e00zzzzzzzzzzzzzz\" would not be used; it reads as a serviceaccount ID, and no flag of this "
       "command takes one\n"},
      {"an ID a nested flag takes", {"compute", "disk", "create", "computeimage-e00abc"},
       "\"computeimage-e00abc\" would not be used; did you mean --source-image-id computeimage-e00abc?\n"},
      {"the resource's own ID", {"compute", "instance", "create", "computeinstance-e00abc"},
       "\"computeinstance-e00abc\" would not be used; it reads as a computeinstance ID, and a create takes no ID of "
       "the kind it makes\n"},
      {"a network's own ID", {"vpc", "network", "create", "vpcnetwork-e00abc"},
       "\"vpcnetwork-e00abc\" would not be used; it reads as a vpcnetwork ID, and a create takes no ID of the kind it "
       "makes\n"},
      {"an ID cut short, beside secrets", {"compute", "instance", "create", "computeinstance-e00"},
       "the first positional argument would not be used; it reads as the start of a computeinstance ID, too short to "
       "be one\n"},
      {"a federation user", {"iam", "federation-user", "create", "x"},
       "the first positional argument would not be used; to read the request from a file, use --file, or give the "
       "request document's text (json or yaml)\n"},
      {"a node group", {"mk8s", "node-group", "create", "mynodegroup"},
       "the first positional argument would not be used; did you mean to give it with --name?\n"},
      {"a one-time export", {"billing", "v1alpha1", "one-time-export", "create", "myexport"},
       "\"myexport\" would not be used; did you mean --name myexport?\n"},
      {"a deprecated secret's version", {"vaultcrate", "secret-version", "create", "vcsec-e00abc"},
       "\"vcsec-e00abc\" would not be used; did you mean --parent-id vcsec-e00abc?\n"},
      {"a backup of a cluster of another kind", {"msp", "postgresql", "v1alpha1", "backup", "create", "mk8scluster-e00abc"},
       "\"mk8scluster-e00abc\" would not be used; it reads as a mk8scluster ID, and no flag of this command takes one\n"},
      {"a key to an encrypt", {"kms", "symmetric-crypto", "encrypt", "kmssymkey-e00abc"},
       "\"kmssymkey-e00abc\" would not be used; did you mean --key-id kmssymkey-e00abc?\n"},
      {"a plaintext to an encrypt", {"kms", "symmetric-crypto", "encrypt", "--key-id", "kmssymkey-e00abc", "aGk="},
       "the first positional argument would not be used; to read the request from a file, use --file, or give the "
       "request document's text (json or yaml)\n"},
      {"a key beside its flag", {"kms", "symmetric-crypto", "encrypt", "kmssymkey-e00abc", "--key-id", "kmssymkey-e00abc"},
       "\"kmssymkey-e00abc\" would not be used; --key-id is given already, so it is a word too many\n"},
      {"a word beside the name given", {"vpc", "network", "create", "--name", "mynet2", "extra"},
       "\"extra\" would not be used; --name is given already, so it is a word too many\n"},
      {"a file that does not exist", {"vpc", "network", "create", "missing.yaml"},
       "\"missing.yaml\" would not be used; it reads as a file's name, but no such file exists\n"},
  };
  for (const Case& c : cases) {
    expectRefused(c.name, c.args, "invalid positional arguments: this command takes no ID, so " + c.want);
  }

  // Given its plaintext another way, an encrypt sends the request without
  // the word, as the read of its Part does.
  const std::vector<std::string> encrypt = {"kms", "symmetric-crypto", "encrypt"};
  EXPECT_EQ(expectSentWithout("a plaintext by flag", encrypt, "kmssymkey-e00abc",
                              {"--key-id", "kmssymkey-e00abc", "--plaintext", "aGk="}),
            json({{"key_id", "kmssymkey-e00abc"}, {"plaintext", "aGk="}}));
  const std::string full = writeFile("full.json", R"({"key_id":"kmssymkey-e00abc","plaintext":"aGk="})");
  EXPECT_EQ(expectSentWithout("a plaintext in a document", encrypt, "kmssymkey-e00word", {"--file", full}),
            json({{"key_id", "kmssymkey-e00abc"}, {"plaintext", "aGk="}}));
  // A document without a plaintext: refused once it is read.
  const std::string keyOnly = writeFile("key.json", R"({"key_id":"kmssymkey-e00abc"})");
  expectRefused("a document without a plaintext", concat(encrypt, {"kmssymkey-e00abc", "--file", keyOnly}),
                "invalid positional arguments: this command takes no ID, so \"kmssymkey-e00abc\" would not be used; "
                "did you mean --key-id kmssymkey-e00abc?\n");
}

// Where the request holds a secret at any depth, a word that may be one
// (neither an ID nor an existing file's name) is named by its place: its
// text reaches neither standard error nor the log file, not even in the
// hint.
TEST_F(PositionalArgsE2E, TheRefusalHidesWhatMayBeSecret) {
  writeFile("req.json", R"({"metadata":{"name":"from-file"}})");
  // Documents that do not parse are read as words: their secrets with them.
  const std::string secret = "V7secretPayload";
  const std::string brokenSecret = "spec: {secret_version: {payload: [{key: k, string_value: \"" + secret + "\"}]}";
  const std::string brokenVersion = "payload: [{key: k, string_value: \"" + secret + "\"}";
  const std::string brokenUserData = "spec: {cloud_init_user_data: \"" + secret + "\"";
  const std::string brokenRelease = "spec: {sensitive: {password: \"" + secret + "\"}";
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
      {"a secret's document", {"keyhoard", "secret", "create", brokenSecret}, noID + first + fileHint + docHint},
      {"a vault secret's document", {"vaultcrate", "secret", "create", brokenSecret}, noID + first + fileHint + docHint},
      {"a version's document", {"keyhoard", "secret-version", "create", brokenVersion}, noID + first + fileHint + docHint},
      {"a release's document", {"applications", "v1alpha1", "k8s-release", "create", brokenRelease},
       noID + first + fileHint + docHint},
      {"a node group's document", {"mk8s", "node-group", "create", brokenUserData}, noID + first + fileHint + docHint},
      {"an instance's document", {"compute", "instance", "create", brokenUserData}, noID + first + fileHint + docHint},
      {"a plaintext", {"kms", "symmetric-crypto", "encrypt", secret}, noID + first + fileHint + docHint},
      // Beside a secret, what cannot be one is shown.
      {"an existing file", {"keyhoard", "secret", "create", "req.json"}, noID + "\"req.json\"" + fileHint + " req.json" + docHint},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(contains(expectRefused(c.name, c.args, "invalid positional arguments: " + c.want), secret)) << c.name;
  }
}

// Empty and null documents are input: a create sends the request its flags
// build; an update given the empty text patches what its flags give, and
// given "null" makes the full update of an empty document, as {} does.
TEST_F(PositionalArgsE2E, EmptyAndNullDocumentsAreSent) {
  const std::string id = add("tarvix.vpc.v1.Network", R"({"metadata":{"parent_id":"project-e00test","name":"n"}})");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string sent;      // the request
    std::string resetMask;  // its header
  };
  const std::string full = "metadata.(created_at,labels,name,parent_id,resource_version,updated_at),spec";
  const Case cases[] = {
      {"a create given the empty text", {"vpc", "network", "create", "", "--name", "n3"}, "Create",
       R"({"metadata":{"name":"n3","parent_id":"project-e00test"}})", ""},
      {"a create given null", {"vpc", "network", "create", "null", "--name", "n5"}, "Create",
       R"({"metadata":{"name":"n5","parent_id":"project-e00test"}})", ""},
      {"a create given a tilde", {"vpc", "network", "create", "~", "--name", "n6"}, "Create",
       R"({"metadata":{"name":"n6","parent_id":"project-e00test"}})", ""},
      {"an update given the empty text", {"vpc", "network", "update", id, "", "--labels-add", "a=b"}, "Update",
       R"({"metadata":{"id":")" + id + R"(","labels":{"a":"b"}}})", ""},
      {"an update given null", {"vpc", "network", "update", id, "null"}, "Update",
       R"({"metadata":{"id":")" + id + R"("}})", full},
      {"an update given {}", {"vpc", "network", "update", id, "{}"}, "Update", R"({"metadata":{"id":")" + id + R"("}})",
       full},
      {"a read given the empty text beside its ID", {"vpc", "network", "get", id, ""}, "Get",
       R"({"id":")" + id + R"("})", ""},
      {"a list given null", {"vpc", "network", "list", "null"}, "List", R"({"parent_id":"project-e00test"})", ""},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    ASSERT_EQ(cloud_->CallsTo(kNetwork + c.method).size(), 1u) << c.name << ": " << r.err;
    EXPECT_EQ(lastRequest(kNetwork + c.method), json::parse(c.sent)) << c.name;
    EXPECT_EQ(lastResetMask(kNetwork + c.method), c.resetMask) << c.name;
  }
}

// A document given to the AI reads is not read: they make the read of the
// ID, as without it.
TEST_F(PositionalArgsE2E, TheAIReadsIgnoreADocument) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string id;  // the ID the read carries
  };
  const Case cases[] = {
      {"a document after a job's ID", {"ai", "job", "get", "aijob-e00abc", R"({"id":"aijob-e00abc"})"},
       "/tarvix.ai.v1.JobService/Get", "aijob-e00abc"},
      {"a document naming another job", {"ai", "job", "get", "aijob-e00abc", R"({"id":"aijob-e00other"})"},
       "/tarvix.ai.v1.JobService/Get", "aijob-e00abc"},
      {"a document before an endpoint's ID", {"ai", "endpoint", "get", "{}", "aiendpoint-e00abc"},
       "/tarvix.ai.v1.EndpointService/Get", "aiendpoint-e00abc"},
      {"standard input beside --id", {"ai", "workbay", "get", "-", "--id", "workbay-e00abc"},
       "/tarvix.ai.v1.WorkbayService/Get", "workbay-e00abc"},
      {"a document to the read of any kind", {"ai", "get", "aijob-e00abc", "{}"}, "/tarvix.ai.v1.JobService/Get",
       "aijob-e00abc"},
      {"a document alone", {"ai", "job", "get", R"({"id":"aijob-e00abc"})"}, "/tarvix.ai.v1.JobService/Get", ""},
      // Not read at all: a document that does not parse stops nothing.
      {"a document that does not parse", {"ai", "job", "get", "aijob-e00abc", "{"}, "/tarvix.ai.v1.JobService/Get",
       "aijob-e00abc"},
      {"an array cut short before the ID", {"ai", "endpoint", "get", "[1,", "aiendpoint-e00abc"},
       "/tarvix.ai.v1.EndpointService/Get", "aiendpoint-e00abc"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, "id: workbay-e00fromstdin\n");
    ASSERT_EQ(cloud_->CallsTo(c.method).size(), 1u) << c.name << ": " << r.err;
    EXPECT_EQ(lastRequest(c.method).value("id", std::string()), c.id) << c.name;
    EXPECT_EQ(r.exitCode, 53) << c.name << ": " << r.err;  // the fake holds no such resource
  }
  // The cluster's credentials, whose ID is its argument, still refuse a
  // document, which no part of them reads.
  expectRefused("a document to the credentials", {"mk8s", "cluster", "get-credentials", "mk8scluster-e00abc", "{}"},
                "invalid positional arguments: tarvix mk8s cluster get-credentials reads no request document, so the "
                "second positional argument would not be used\n");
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

// Two words where one is the ID and the other the document are refused as
// the split of the arguments refuses them, in its words and no others.
TEST_F(PositionalArgsE2E, TwoIDsAreRefusedInTheSplitsWords) {
  writeFile("net.yaml", "metadata:\n  name: from-file\n");
  const std::string both = "invalid positional arguments: use one for ID and another for input data (json or yaml)\n";
  const std::vector<std::vector<std::string>> cases = {
      {"vpc", "network", "update", "vpcnetwork-e00abc", "net.yaml"},
      {"vpc", "network", "update", "net.yaml", "vpcnetwork-e00abc"},
      {"iam", "v2", "project", "update", "project-e00abc", "p.yaml"},
      {"vpc", "network", "get", "vpcnetwork-e00abc", "vpcnetwork-e00def"},
      {"vpc", "network", "get", "{}", "a: b"},
  };
  for (const auto& args : cases) expectRefused(joined(args), args, both);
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

}  // namespace
}  // namespace tarvix::positional_args_e2e
