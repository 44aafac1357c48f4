// End-to-end tests of the iam v1 federation commands, token exchange and
// session revocation: the real binary against the fake cloud.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::iam_e2e {
namespace {

using nlohmann::json;

const std::string kFederation = "/tarvix.iam.v1.FederationService/";
const std::string kCertificate = "/tarvix.iam.v1.FederationCertificateService/";
const std::string kUser = "/tarvix.iam.v1.FederationUserService/";
const std::string kTenantID = "tenant-e00test";

const std::string kActiveWarning =
    "--active flag is deprecated. 'active' field ignored. Use 'Activate/Deactivate' methods to manage federation "
    "state. A newly created federation is always active by default.";

class IAMFederationE2E : public GeneratedE2E {
 protected:
  IAMFederationE2E() : GeneratedE2E({.profileLines = {"tenant-id: " + kTenantID}}) {}
};

TEST_F(IAMFederationE2E, FederationCreateAndDeprecatedFields) {
  auto created = run({"iam", "federation", "create", "--parent-id", kTenantID, "--name", "sso",
                      "--saml-settings-idp-issuer", "https://idp.example/entity", "--saml-settings-sso-url",
                      "https://idp.example/sso", "--saml-settings-force-authn", "--format", "json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  const json saml = json::parse(
      R"({"idp_issuer":"https://idp.example/entity","sso_url":"https://idp.example/sso","force_authn":true})");
  EXPECT_EQ(lastRequest(kFederation + "Create"),
            json::parse(R"({"metadata":{"parent_id":")" + kTenantID + R"(","name":"sso"},"spec":{"saml_settings":)" +
                        saml.dump() + "}}"));
  EXPECT_EQ(cloud_->CallsTo(kFederation + "Get").size(), 1u);
  json federation = json::parse(created.out);
  EXPECT_EQ(federation["spec"]["saml_settings"], saml) << "the federation read back: " << created.out;
  const std::string id = federation["metadata"]["id"];

  // Deprecated fields warn once, in one message, and are still sent; a
  // deprecated message passes its deprecation to its fields.
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string warning;  // "" for none
    json active;          // spec.active as sent; null for none
    json status;          // the status sent; null for none
    std::string mask;     // a path of the reset mask; "" for no check
  };
  const Case cases[] = {
      {"active", {"--active"}, kActiveWarning + "\n", true, json(), ""},
      // false is the field's zero value: the reset mask carries it.
      {"active false", {"--active=false"}, kActiveWarning + "\n", json(), json(), "spec.active"},
      {"status flags", {"--status-state", "inactive", "--status-users-count", "3"},
       "--status-state flag is deprecated. 'status' is ignored for update requests.\n"
       "--status-users-count flag is deprecated. 'status' is ignored for update requests.\n",
       json(), json::parse(R"({"state":"INACTIVE","users_count":3})"), ""},
      {"no deprecated flag", {"--name", "sso2"}, "", json(), json(), ""},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"iam", "federation", "update", id}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    if (c.warning.empty()) {
      EXPECT_FALSE(contains(r.err, "deprecated")) << c.name << ": " << r.err;
    } else {
      EXPECT_TRUE(contains(r.err, c.warning)) << c.name << ": " << r.err;
    }
    json sent = lastRequest(kFederation + "Update");
    const json spec = sent.value("spec", json::object());
    EXPECT_EQ(spec.contains("active") ? spec["active"] : json(), c.active) << c.name << ": " << sent.dump();
    EXPECT_EQ(sent.contains("status") ? sent["status"] : json(), c.status) << c.name << ": " << sent.dump();
    if (!c.mask.empty()) EXPECT_TRUE(contains(lastResetMask(kFederation + "Update"), c.mask)) << c.name;
  }

  cloud_->ClearJournal();
  json deleted = runJSON({"iam", "federation", "delete", id});
  EXPECT_EQ(deleted["resource_id"], id) << deleted.dump();
  EXPECT_TRUE(cloud_->CallsTo(kFederation + "Get").empty());
}

// The bulk replacement of a federation's certificates is an update without
// the resource's ID: no --diff, no label flags, and an empty list clears.
TEST_F(IAMFederationE2E, CertificateUpdateBulk) {
  struct Case {
    std::string name;
    std::string updates;
    json sentUpdates;  // null: none sent
    bool maskNamesUpdates;
  };
  const Case cases[] = {
      {"empty list", "[]", json(), true},
      {"one certificate", R"([{"spec":{"description":"primary","data":"-----BEGIN CERTIFICATE-----"}}])",
       json::parse(R"([{"spec":{"description":"primary","data":"-----BEGIN CERTIFICATE-----"}}])"), false},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run({"iam", "federation-certificate", "update-bulk", "--federation-id", "federation-e00f", "--updates",
                  c.updates});
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kCertificate + "UpdateBulk");
    EXPECT_EQ(sent["federation_id"], "federation-e00f") << c.name;
    EXPECT_EQ(sent.contains("updates") ? sent["updates"] : json(), c.sentUpdates) << c.name << ": " << sent.dump();
    EXPECT_EQ(contains(lastResetMask(kCertificate + "UpdateBulk"), "updates"), c.maskNamesUpdates) << c.name;
  }
  cloud_->ClearJournal();
  auto bad = run({"iam", "federation-certificate", "update-bulk", "--updates", "[{"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(contains(bad.err, "read protojson from --updates")) << bad.err;
  EXPECT_EQ(run({"iam", "federation-certificate", "update-bulk", "--diff"}).exitCode, 2);
  EXPECT_TRUE(cloud_->Calls().empty());
}

// The optional --active is sent only when given, false included; the
// service cannot read users back, so the operation is the result.
TEST_F(IAMFederationE2E, FederationUserActiveOnlyWhenGiven) {
  struct Case {
    std::vector<std::string> flags;
    json active;  // null: not sent
  };
  const Case cases[] = {{{"--active=false"}, false}, {{"--active"}, true}, {{}, json()}};
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"iam", "federation-user", "update", "--federation-id", "federation-e00f",
                         "--federation-user-account-id", "ann@idp", "--format", "json"},
                        c.flags));
    ASSERT_EQ(r.exitCode, 0) << joined(c.flags) << ": " << r.err;
    json sent = lastRequest(kUser + "Update");
    EXPECT_EQ(sent.contains("active") ? sent["active"] : json(), c.active) << joined(c.flags) << ": " << sent.dump();
    EXPECT_FALSE(sent.contains("attributes")) << sent.dump();
    EXPECT_TRUE(json::parse(r.out).contains("request")) << "the finished operation: " << r.out;
  }
}

TEST_F(IAMFederationE2E, SessionRevokeTakesOneMember) {
  struct Case {
    std::vector<std::string> flags;
    int exitCode;
    json sent;  // null: nothing sent
  };
  const Case cases[] = {
      {{"--all-my-active=false"}, 0, json::parse(R"({"all_my_active":false})")},
      {{"--tenant-user-account-id", "tenantuseraccount-e00u"},
       0,
       json::parse(R"({"tenant_user_account_id":"tenantuseraccount-e00u"})")},
      {{}, 0, json::object()},
      {{"--service-account-id", "serviceaccount-e00sa", "--all-my-active"}, 2, json()},
      {{"--all-my-active=false", "--tenant-user-account-id", "u"}, 2, json()},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"iam", "session-management", "revoke", "--format", "json"}, c.flags));
    EXPECT_EQ(r.exitCode, c.exitCode) << joined(c.flags) << ": " << r.err;
    EXPECT_EQ(lastRequest("/tarvix.iam.v1.SessionManagementService/Revoke"), c.sent) << joined(c.flags);
    if (c.exitCode == 0) {
      EXPECT_EQ(json::parse(r.out), json::object()) << r.out;
    } else {
      EXPECT_TRUE(contains(r.err, "only one field from oneOf can be set")) << r.err;
    }
  }
}

// The tokens of an exchange, from flags or from a document, reach neither
// debug record nor the log file; the issued token is the result.
TEST_F(IAMFederationE2E, TokenExchangeHidesTheTokensItSends) {
  const std::string method = "/tarvix.iam.v1.TokenExchangeService/Exchange";
  answer(method, R"({"access_token":"issued-access-token-5511","token_type":"Bearer","expires_in":"3600"})");
  const std::string subject = "subject-token-value-0419";
  const std::string actor = "actor-token-value-2287";
  const std::string doc =
      writeFile("exchange.json", R"({"subject_token":")" + subject + R"(","actor_token":")" + actor + "\"}");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool merges;  // the merge record is written
  };
  const Case cases[] = {
      {"flags", {"--subject-token", subject, "--actor-token", actor, "--grant-type", "g"}, false},
      {"document and flags", {"--file", doc, "--grant-type", "g"}, true},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto r = run(concat({"iam", "token-exchange", "exchange", "--debug", "--format", "json"}, c.args));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(method);
    EXPECT_EQ(sent["subject_token"], subject) << c.name;
    EXPECT_EQ(sent["actor_token"], actor) << c.name;
    EXPECT_EQ(json::parse(r.out)["access_token"], "issued-access-token-5511") << c.name << ": " << r.out;
    EXPECT_TRUE(contains(r.err, "service=tarvix.iam.v1.TokenExchangeService")) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "grpc request")) << c.name;
    EXPECT_EQ(contains(r.err, "Merge the request from input with flags"), c.merges) << c.name << ": " << r.err;
    const std::string logged = logFiles();
    for (const std::string& record : {r.err, logged}) {
      EXPECT_FALSE(contains(record, subject)) << c.name << ": " << record;
      EXPECT_FALSE(contains(record, actor)) << c.name << ": " << record;
    }
  }
  // With a document and flags, the merge record is written too.
  EXPECT_TRUE(contains(logFiles(), "Merge the request from input with flags"));
}

// The token service has an address of its own. Here no override covers it,
// and the endpoint's name has a label longer than a name may hold, so the
// lookup fails on this machine before anything is sent anywhere.
TEST_F(IAMFederationE2E, TokenExchangeResolvesItsOwnAddress) {
  const std::string domain = std::string(70, 'a') + ".test";
  writeFile(".tarvix/config.yaml", "default: dev\nprofiles:\n  dev:\n    parent-id: " + std::string(kE2EProject) +
                                       "\n    endpoint: " + domain + "\n");
  auto r = run({"iam", "token-exchange", "exchange", "--subject-token", "s", "--debug", "--retries", "1"}, "",
               {{"ZORP_OVERRIDE_RESOLVERS", ""}});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_TRUE(contains(r.err, "address=tokens.iam.{domain} resolver_type=ConventionResolver")) << r.err;
  EXPECT_TRUE(contains(r.err, "msg=\"service address is resolved\" address=tokens.iam." + domain + ":443")) << r.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

}  // namespace
}  // namespace tarvix::iam_e2e
