// End-to-end tests of the iam v1 key, permit and service-account commands:
// the real binary against the fake cloud, with a profile that names both a
// parent (a project) and a tenant.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::iam_keys_e2e {
namespace {

using nlohmann::json;

const std::string kAccessKey = "/tarvix.iam.v1.AccessKeyService/";
const std::string kStaticKey = "/tarvix.iam.v1.StaticKeyService/";
const std::string kPermit = "/tarvix.iam.v1.AccessPermitService/";
const std::string kPublicKey = "/tarvix.iam.v1.AuthPublicKeyService/";
const std::string kOperations = "/tarvix.common.v1.OperationService/";
const std::string kTenantID = "tenant-e00test";

const std::string kAccessKeyWarning =
    "Warning: command access-key is deprecated and will be removed on 2027-02-01. Please use the 'iam v2 access-key' "
    "command instead. All existing keys remain accessible through the new command.";

class IAMKeysE2E : public GeneratedE2E {
 protected:
  IAMKeysE2E() : GeneratedE2E({.profileLines = {"tenant-id: " + kTenantID}}) {}

  // The number of calls of one service's own methods (operations apart).
  size_t callsOf(const std::string& service) {
    size_t n = 0;
    for (const auto& call : cloud_->Calls()) n += call.method.starts_with(service) ? 1 : 0;
    return n;
  }
};

// The access-key service of v1 cannot read a key back: every operation ends
// with the finished operation, after the deprecation warning.
TEST_F(IAMKeysE2E, AccessKeyV1PrintsTheFinishedOperation) {
  auto created = run({"iam", "access-key", "create", "--account-service-account-id", "serviceaccount-e00sa",
                      "--description", "AWS CLI", "--format", "json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(created.err.substr(0, kAccessKeyWarning.size() + 1), kAccessKeyWarning + "\n") << created.err;
  json op = json::parse(created.out, nullptr, false);
  ASSERT_FALSE(op.is_discarded()) << "standard output stays parseable: " << created.out;
  EXPECT_TRUE(op["id"].get<std::string>().starts_with("iamoperation-")) << op.dump();
  EXPECT_EQ(lastRequest(kAccessKey + "Create")["spec"],
            json::parse(R"({"account":{"service_account":{"id":"serviceaccount-e00sa"}},"description":"AWS CLI"})"));
  EXPECT_EQ(callsOf(kAccessKey), 1u) << "no key is read back";

  struct Case {
    std::vector<std::string> args;
    json sent;  // the Activate request
  };
  const Case cases[] = {
      {{"--id-aws-access-key-id", "AKIAEXAMPLE"}, json::parse(R"({"id":{"aws_access_key_id":"AKIAEXAMPLE"}})")},
      {{"--id-id", "accesskey-e00k"}, json::parse(R"({"id":{"id":"accesskey-e00k"}})")},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"iam", "access-key", "activate", "--format", "json"}, c.args));
    ASSERT_EQ(r.exitCode, 0) << joined(c.args) << ": " << r.err;
    EXPECT_EQ(lastRequest(kAccessKey + "Activate"), c.sent) << joined(c.args);
    EXPECT_EQ(json::parse(r.out)["request"]["@type"], "type.googleapis.com/tarvix.iam.v1.ActivateAccessKeyRequest");
    EXPECT_EQ(callsOf(kAccessKey), 1u) << joined(c.args);
  }

  // The identity is a message: an ID-like argument has no place in it, and
  // the activation goes out naming no key, which the service refuses.
  cloud_->ClearJournal();
  auto word = run({"iam", "access-key", "activate", "accesskey-e00k"});
  ASSERT_EQ(cloud_->CallsTo(kAccessKey + "Activate").size(), 1u) << word.err;
  EXPECT_EQ(lastRequest(kAccessKey + "Activate"), json::object()) << word.err;

  cloud_->ClearJournal();
  auto both = run({"iam", "access-key", "delete", "--id-id", "a", "--id-aws-access-key-id", "b"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_TRUE(contains(both.err, "only one field from oneOf can be set")) << both.err;
  EXPECT_TRUE(cloud_->Calls().empty());

  // An update needs nothing of the current key: no --diff, no label edits.
  auto updated = run({"iam", "access-key", "update", "accesskey-e00k", "--description", "new", "--format", "json"});
  ASSERT_EQ(updated.exitCode, 0) << updated.err;
  EXPECT_EQ(lastRequest(kAccessKey + "Update"),
            json::parse(R"({"metadata":{"id":"accesskey-e00k"},"spec":{"description":"new"}})"));
  EXPECT_TRUE(json::parse(updated.out).contains("request")) << updated.out;
  for (const char* flag : {"--diff", "--labels-add"}) {
    EXPECT_EQ(run({"iam", "access-key", "update", "accesskey-e00k", flag, "a=b"}).exitCode, 2) << flag;
  }

  // Waiting again prints the operation; the group alone warns of nothing.
  auto waited = run({"iam", "access-key", "operation", "wait", op["id"], "--format", "json"});
  ASSERT_EQ(waited.exitCode, 0) << waited.err;
  EXPECT_EQ(json::parse(waited.out)["id"], op["id"]);
  EXPECT_EQ(waited.err.substr(0, kAccessKeyWarning.size()), kAccessKeyWarning);
  auto group = run({"iam", "access-key"});
  EXPECT_EQ(group.exitCode, 0);
  EXPECT_FALSE(contains(group.err, "deprecated")) << group.err;
}

TEST_F(IAMKeysE2E, StaticKeyIssueFindAndRevoke) {
  answer(kStaticKey + "Issue",
         R"({"token":"stk-issued-token-0042","operation":{"id":"iamoperation-e00issued","resource_id":"statickey-e00k"}})");
  auto issued = run({"iam", "static-key", "issue", "--service", "CONTAINER_REGISTRY", "--account-service-account-id",
                     "serviceaccount-e00sa", "--format", "json"});
  ASSERT_EQ(issued.exitCode, 0) << issued.err;
  const auto calls = cloud_->CallsTo(kStaticKey + "Issue");
  ASSERT_EQ(calls.size(), 1u);
  // The client fills the parent as for a creation; the enum goes out as its
  // number, which the journal shows by name.
  EXPECT_EQ(json::parse(calls[0].requestJSON),
            json::parse(R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                        R"("},"spec":{"account":{"service_account":{"id":"serviceaccount-e00sa"}},)"
                        R"("service":"CONTAINER_REGISTRY"}})"));
  json printed = json::parse(issued.out);
  EXPECT_EQ(printed["token"], "stk-issued-token-0042") << "the issued token is the command's result";
  EXPECT_EQ(printed["operation"]["id"], "iamoperation-e00issued");
  EXPECT_TRUE(cloud_->CallsTo(kOperations + "Get").empty()) << "the operation is not waited for";
  EXPECT_FALSE(contains(issued.err, "waiting for operation")) << issued.err;

  // The answer is the only copy of the token: every output format shows it.
  struct Format {
    std::string format;
    std::vector<std::string> outHas;
  };
  const Format formats[] = {
      {"yaml", {"token: stk-issued-token-0042\n", "id: iamoperation-e00issued\n"}},
      {"text", {"token:\"stk-issued-token-0042\""}},
      {"jsonpath={.token}", {"stk-issued-token-0042"}},
      {"table",
       {"│ TOKEN                 │ OPERATION.ID           │ OPERATION.RESOURCE_ID │\n",
        "│ stk-issued-token-0042 │ iamoperation-e00issued │ statickey-e00k        │\n"}},
      {"table(token)", {"│ TOKEN                 │\n", "│ stk-issued-token-0042 │\n"}},
  };
  for (const Format& f : formats) {
    auto r = run({"iam", "static-key", "issue", "--service", "CONTAINER_REGISTRY", "--account-service-account-id",
                  "serviceaccount-e00sa", "--format", f.format});
    ASSERT_EQ(r.exitCode, 0) << f.format << ": " << r.err;
    for (const std::string& part : f.outHas) EXPECT_TRUE(contains(r.out, part)) << f.format << ": " << r.out;
  }

  cloud_->ClearJournal();
  auto named = run({"iam", "static-key", "issue", "statickey-e00mine", "--service", "observability", "--expires-at",
                    "2027-01-31T02:30:59Z"});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  json sent = lastRequest(kStaticKey + "Issue");
  EXPECT_EQ(sent["metadata"]["id"], "statickey-e00mine");
  // The schema names this field in camel case.
  EXPECT_EQ(sent["spec"]["expiresAt"], "2027-01-31T02:30:59Z") << sent.dump();
  cloud_->ClearJournal();
  EXPECT_EQ(run({"iam", "static-key", "issue", "--async"}).exitCode, 2) << "issue never waits";
  EXPECT_EQ(run({"iam", "static-key", "issue", "--account-user-account-id", "a", "--account-service-account-id", "b",
                 "--service", "observability"})
                .exitCode,
            2);
  EXPECT_TRUE(cloud_->Calls().empty());

  // The token goes out whole and reaches the logs only hidden; revoking
  // prints the finished operation and reads nothing.
  const std::string secret = "stk-secret-value-7731";
  for (const char* verb : {"find", "revoke"}) {
    cloud_->ClearJournal();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto r = run({"iam", "static-key", verb, "--token", secret, "--debug"});
    ASSERT_EQ(r.exitCode, 0) << verb << ": " << r.err;
    const std::string method = kStaticKey + (std::string(verb) == "find" ? "Find" : "Revoke");
    EXPECT_EQ(lastRequest(method)["token"], secret) << verb;
    EXPECT_TRUE(contains(r.err, R"(data="token: \"**HIDDEN**\"")")) << verb << ": " << r.err;
    EXPECT_FALSE(contains(r.err, secret)) << verb << ": " << r.err;
    const std::string logged = logFiles();
    EXPECT_TRUE(contains(logged, "**HIDDEN**")) << verb;
    EXPECT_FALSE(contains(logged, secret)) << verb;
  }
  EXPECT_TRUE(contains(run({"iam", "static-key", "revoke", "--token", secret}).out, "Revoke StaticKeyService"));
  EXPECT_TRUE(cloud_->CallsTo(kStaticKey + "Get").empty());
}

// The secret of an access key can be read once: a table shows it as every
// other format does.
TEST_F(IAMKeysE2E, AccessKeySecretReadOnceInEveryFormat) {
  answer(kAccessKey + "GetSecretOnce", R"({"secret":"ak-secret-once-5521"})");
  const std::vector<std::string> formats = {"yaml", "json", "text", "table"};
  for (const std::string& format : formats) {
    auto r = run({"iam", "access-key", "get-secret-once", "accesskey-e00k", "--format", format});
    ASSERT_EQ(r.exitCode, 0) << format << ": " << r.err;
    EXPECT_TRUE(contains(r.out, "ak-secret-once-5521")) << format << ": " << r.out;
  }
  auto table = run({"iam", "access-key", "get-secret-once", "accesskey-e00k", "--format", "table"});
  EXPECT_TRUE(contains(table.out, "│ SECRET              │\n")) << table.out;
}

// A permit's parent is the subject that receives the role: the profile's
// IDs never stand in for it. The permit is read back after its creation.
TEST_F(IAMKeysE2E, AccessPermitCreateSendsNoProfileID) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    json metadata;  // null: none sent
  };
  const Case cases[] = {
      {"no parent", {}, json()},
      {"the caller's subject", {"--parent-id", "group-e00g"}, json::parse(R"({"parent_id":"group-e00g"})")},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"iam", "access-permit", "create", "--resource-id", kTenantID, "--role", "viewer",
                         "--format", "json"},
                        c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kPermit + "Create");
    EXPECT_EQ(sent.contains("metadata") ? sent["metadata"] : json(), c.metadata) << c.name << ": " << sent.dump();
    EXPECT_EQ(cloud_->CallsTo(kPermit + "Get").size(), 1u) << c.name;
    EXPECT_EQ(json::parse(r.out)["spec"]["role"], "viewer") << c.name << ": the permit read back: " << r.out;
  }
}

// Activation reads the key back; deletion prints its operation. An account
// that no flag names comes from the document, the anonymous one included.
TEST_F(IAMKeysE2E, AuthPublicKeyOutcomesAndAccounts) {
  const std::string doc = writeFile("key.json", R"({"spec":{"account":{"anonymous_account":{}}}})");
  auto created = run({"iam", "auth-public-key", "create", "--file", doc, "--data", "ssh-ed25519 AAAA", "--format",
                      "json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(lastRequest(kPublicKey + "Create")["spec"],
            json::parse(R"({"account":{"anonymous_account":{}},"data":"ssh-ed25519 AAAA"})"));
  const std::string id = json::parse(created.out)["metadata"]["id"];
  EXPECT_EQ(run({"iam", "auth-public-key", "create", "--account-anonymous-account"}).exitCode, 2)
      << "the anonymous account has no flag";

  struct Case {
    std::string verb;
    bool readsBack;
  };
  for (const Case& c : {Case{"deactivate", true}, Case{"activate", true}, Case{"delete", false}}) {
    cloud_->ClearJournal();
    json printed = runJSON({"iam", "auth-public-key", c.verb, id});
    EXPECT_EQ(cloud_->CallsTo(kPublicKey + "Get").size(), c.readsBack ? 1u : 0u) << c.verb;
    EXPECT_EQ(printed.contains("metadata"), c.readsBack) << c.verb << ": " << printed.dump();
  }
}

}  // namespace
}  // namespace tarvix::iam_keys_e2e
