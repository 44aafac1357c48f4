// End-to-end tests of the iam v2 commands (access keys, projects, tenants)
// and of the validate-only mode of every kind of update: the real binary
// against the fake cloud.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::iam_v2_e2e {
namespace {

using nlohmann::json;

const std::string kAccessKey = "/tarvix.iam.v2.AccessKeyService/";
const std::string kTenantID = "tenant-e00test";

class IAMV2E2E : public GeneratedE2E {
 protected:
  IAMV2E2E() : GeneratedE2E({.profileLines = {"tenant-id: " + kTenantID}}) {}

  std::string addKey(const std::string& status) {
    return add("tarvix.iam.v2.AccessKey", R"({"metadata":{"parent_id":")" + kTenantID +
                                              R"(","name":"ci"},"spec":{"description":"d"},"status":)" + status + "}");
  }
};

TEST_F(IAMV2E2E, AccessKeyCreateGetSecretAndListByAccount) {
  auto created = run({"iam", "v2", "access-key", "create", "--name", "ci", "--account-service-account-id",
                      "serviceaccount-e00sa", "--secret-delivery-mode", "EXPLICIT", "--format", "json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(lastRequest(kAccessKey + "Create")["spec"],
            json::parse(R"({"account":{"service_account":{"id":"serviceaccount-e00sa"}},)"
                        R"("secret_delivery_mode":"EXPLICIT"})"));
  EXPECT_EQ(cloud_->CallsTo(kAccessKey + "Get").size(), 1u);
  const std::string id = json::parse(created.out)["metadata"]["id"];
  EXPECT_EQ(json::parse(created.out)["spec"]["secret_delivery_mode"], "EXPLICIT") << created.out;
  cloud_->ClearJournal();
  EXPECT_EQ(run({"iam", "v2", "access-key", "create", "--secret-delivery-mode", "secret"}).exitCode, 2);
  EXPECT_TRUE(cloud_->Calls().empty());

  // The secret is what get-secret is for: printed in clear.
  answer(kAccessKey + "GetSecret", R"({"secret":"v2-secret-value-8810"})");
  auto secret = run({"iam", "v2", "access-key", "get-secret", id});
  ASSERT_EQ(secret.exitCode, 0) << secret.err;
  EXPECT_TRUE(secret.out.starts_with("secret: v2-secret-value-8810\n")) << secret.out;
  EXPECT_EQ(lastRequest(kAccessKey + "GetSecret"), json::parse(R"({"id":")" + id + "\"}"));

  // One page per call, with its token; no --all.
  answerPages(kAccessKey + "ListByAccount", {R"({"items":[{"metadata":{"id":"k1"}}],"next_page_token":"p2"})",
                                             R"({"items":[{"metadata":{"id":"k2"}}]})"});
  json page = runJSON({"iam", "v2", "access-key", "list-by-account", "--account-user-account-id", "useraccount-e00u"});
  EXPECT_EQ(page["next_page_token"], "p2") << page.dump();
  EXPECT_EQ(lastRequest(kAccessKey + "ListByAccount"),
            json::parse(R"({"account":{"user_account":{"id":"useraccount-e00u"}}})"));
  EXPECT_EQ(cloud_->CallsTo(kAccessKey + "ListByAccount").size(), 1u);
  EXPECT_EQ(run({"iam", "v2", "access-key", "list-by-account", "--all"}).exitCode, 2);
}

// The by-AWS-ID commands name the key by its AWS ID only; a deletion prints
// its operation, the others read the key the operation names.
TEST_F(IAMV2E2E, ByAWSIDCommands) {
  const std::string id = addKey(R"({"aws_access_key_id":"AKIAV2EXAMPLE"})");
  const std::string done = R"({"id":"iamoperation-e00aws","resource_id":")" + id +
                           R"(","created_at":"2026-01-01T00:00:00Z","finished_at":"2026-01-01T00:00:01Z","status":{}})";
  struct Case {
    std::string verb;
    std::string method;
    bool readsBack;
  };
  const Case cases[] = {
      {"activate-by-aws-id", "ActivateByAwsId", true},
      {"deactivate-by-aws-id", "DeactivateByAwsId", true},
      {"delete-by-aws-id", "DeleteByAwsId", false},
  };
  for (const Case& c : cases) {
    answer(kAccessKey + c.method, done);
    cloud_->ClearJournal();
    json printed = runJSON({"iam", "v2", "access-key", c.verb, "--aws-access-key-id", "AKIAV2EXAMPLE"});
    EXPECT_EQ(lastRequest(kAccessKey + c.method), json::parse(R"({"aws_access_key_id":"AKIAV2EXAMPLE"})")) << c.verb;
    EXPECT_EQ(cloud_->CallsTo(kAccessKey + "Get").size(), c.readsBack ? 1u : 0u) << c.verb;
    EXPECT_EQ(printed.contains("metadata"), c.readsBack) << c.verb << ": " << printed.dump();
  }
  auto help = run({"iam", "v2", "access-key", "delete-by-aws-id", "--help"});
  EXPECT_FALSE(contains(help.out, "returns its resource")) << help.out;

  json key = runJSON({"iam", "v2", "access-key", "get-by-aws-id", "--aws-access-key-id", "AKIAV2EXAMPLE"});
  EXPECT_EQ(lastRequest(kAccessKey + "GetByAwsId"), json::parse(R"({"aws_access_key_id":"AKIAV2EXAMPLE"})"));
  cloud_->ClearJournal();
  // The word is not the key's AWS ID: the read goes out without it.
  auto word = run({"iam", "v2", "access-key", "get-by-aws-id", "AKIAV2EXAMPLE"});
  ASSERT_EQ(cloud_->CallsTo(kAccessKey + "GetByAwsId").size(), 1u) << word.err;
  EXPECT_EQ(lastRequest(kAccessKey + "GetByAwsId"), json::object()) << word.err;
}

// The edit document leaves out the secret the service reports: it is a file
// on disk, and the secret is never sent back.
TEST_F(IAMV2E2E, EditLeavesTheSecretOut) {
  const std::string id = addKey(R"({"aws_access_key_id":"AKIAV2EDIT","secret":"reported-secret-3141"})");
  const std::string copy = home_ + "/edited.yaml";
  const std::string editor =
      writeFile("editor.sh", "#!/bin/sh\nsed -i 's/description: d/description: e/' \"$1\"\ncp \"$1\" " + copy + "\n",
                0700);
  auto r = run({"iam", "v2", "access-key", "edit", id}, "y\n", {{"TARVIX_EDITOR", editor}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(copy);
  const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(contains(document, "reported-secret-3141")) << document;
  EXPECT_FALSE(contains(document, "\n  secret:")) << "the field is left out, not emptied: " << document;
  EXPECT_TRUE(contains(document, "\n  secret_reference_id:")) << document;
  EXPECT_TRUE(contains(document, "AKIAV2EDIT")) << "the rest of the status stays: " << document;
  EXPECT_EQ(lastRequest(kAccessKey + "Update")["spec"]["description"], "e");
}

TEST_F(IAMV2E2E, ProjectDeleteDryRunAndTenantUpdate) {
  const std::string project = add("tarvix.iam.v2.Project", R"({"metadata":{"parent_id":")" + kTenantID +
                                                                R"(","name":"p"},"spec":{"region":"eu-north1"}})");
  json deleted = runJSON({"iam", "v2", "project", "delete", project, "--dry-run"});
  EXPECT_EQ(lastRequest("/tarvix.iam.v2.ProjectService/Delete"),
            json::parse(R"({"id":")" + project + R"(","dry_run":true})"));
  EXPECT_EQ(deleted["resource_id"], project) << "the finished operation: " << deleted.dump();

  // The tenant's spec has no fields: nothing of it is sent. The tenant is
  // read back after the operation.
  const std::string tenant = add("tarvix.iam.v2.Tenant", R"({"metadata":{"name":"acme"}})");
  json updated = runJSON({"iam", "v2", "tenant", "update", tenant, "--name-prefix", "acme-prod"});
  EXPECT_EQ(lastRequest("/tarvix.iam.v2.TenantService/Update"),
            json::parse(R"({"metadata":{"id":")" + tenant + R"("},"name_prefix":"acme-prod"})"));
  EXPECT_EQ(updated["metadata"]["id"], tenant) << updated.dump();
  EXPECT_EQ(run({"iam", "v2", "tenant", "update", tenant, "--spec"}).exitCode, 2);

  // Tenants are top level: no profile ID goes into the by-name parent.
  cloud_->ClearJournal();
  ASSERT_EQ(run({"iam", "v2", "tenant", "get-by-name", "--name", "acme"}).exitCode, 0);
  EXPECT_EQ(lastRequest("/tarvix.iam.v2.TenantService/GetByName"), json::parse(R"({"name":"acme"})"));
}

// In the assistant's validate-only mode an update of any kind is checked
// and nothing is sent, the reads of its label edits included.
TEST_F(IAMV2E2E, ValidateOnlyUpdatesSendNothing) {
  const std::string id = addKey("{}");
  const std::map<std::string, std::string> validateOnly = {
      {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};
  const std::vector<std::vector<std::string>> commands = {
      {"iam", "v2", "access-key", "update", id, "--parent-id", kTenantID, "--description", "x", "--labels-add", "a=b"},
      {"iam", "auth-public-key", "update", "authpublickey-e00k", "--parent-id", kTenantID, "--description", "x"},
      {"iam", "federation-certificate", "update-bulk", "--federation-id", "federation-e00f", "--updates", "[]"},
      {"iam", "federation-user", "update", "--federation-id", "federation-e00f", "--federation-user-account-id", "u",
       "--active=false"},
  };
  for (const auto& args : commands) {
    cloud_->ClearJournal();
    auto r = run(args, "", validateOnly);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(args);
  }
}

}  // namespace
}  // namespace tarvix::iam_v2_e2e
