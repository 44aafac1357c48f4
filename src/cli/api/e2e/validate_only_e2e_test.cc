// The assistant's validate-only mode through the real binary: every check
// takes the request as the call would send it, with the parent that the
// service client fills from the profile, and nothing reaches the fake
// cloud. The same commands run outside the mode show the parent the call
// does send.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::validate_only_e2e {
namespace {

const std::map<std::string, std::string> kValidateOnly = {
    {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};
const std::map<std::string, std::string> kValidateOnlyWithoutSDK = {
    {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true,"skip_sdk_init":true})"}};

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  int exitCode;
  std::string err;  // the whole error line; empty for none
};

class ValidateOnlyE2E : public GeneratedE2E {
 protected:
  using GeneratedE2E::GeneratedE2E;

  void expectChecked(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      cloud_->ClearJournal();
      auto r = run(c.args, "", c.env);
      EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
      EXPECT_EQ(contains(r.err, "Error: " + c.err + "\n"), !c.err.empty()) << c.name << ": " << r.err;
      EXPECT_EQ(r.out, "") << c.name;
      EXPECT_TRUE(cloud_->Calls().empty()) << c.name << " sent " << cloud_->Calls().front().method;
    }
  }
};

// The profile names a project.
TEST_F(ValidateOnlyE2E, TheProfilesParentIsFilledAsTheCallFillsIt) {
  const std::string parentRequired = "validation failed: parent_id: value is required [required]";
  const std::vector<Case> cases = {
      {"a list", {"compute", "platform", "list"}, kValidateOnly, 0, ""},
      {"a list of another service", {"vpc", "network", "list"}, kValidateOnly, 0, ""},
      {"a list whose rules are read from storage", {"storage", "bucket", "list"}, kValidateOnly, 0, ""},
      {"a read by name", {"vpc", "network", "get-by-name", "--name", "net-1"}, kValidateOnly, 0, ""},
      {"a create", {"compute", "disk", "create", "--name", "x"}, kValidateOnly, 0, ""},
      {"a create with its own rules",
       {"dns", "zone", "create", "--name", "corp", "--domain-name", "x.y.z.", "--vpc-primary-network-id",
        "vpcnetwork-e00net"},
       kValidateOnly, 0, ""},
      {"a list with the SDK not set up", {"compute", "platform", "list"}, kValidateOnlyWithoutSDK, 0, ""},
      {"a create with the SDK not set up", {"compute", "disk", "create", "--name", "x"}, kValidateOnlyWithoutSDK, 0,
       ""},
      // The rules of what the flags give still apply.
      {"a read by name without its name", {"vpc", "network", "get-by-name"}, kValidateOnly, 2,
       "validation failed: name: value is required [required]"},
      // A project is no parent of a node group: the call fills nothing, and
      // the check finds the parent missing.
      {"a list whose parent the profile cannot give", {"mk8s", "node-group", "list"}, kValidateOnly, 2,
       parentRequired},
  };
  expectChecked(cases);

  // Outside the mode the calls carry the parent the checks took.
  struct Sent {
    std::vector<std::string> args;
    std::string method;
    std::string part;  // of the request as sent
  };
  const Sent sent[] = {
      {{"compute", "platform", "list"}, "/tarvix.compute.v1.PlatformService/List",
       R"("parent_id":"project-e00test")"},
      {{"vpc", "network", "get-by-name", "--name", "net-1"}, "/tarvix.vpc.v1.NetworkService/GetByName",
       R"("parent_id":"project-e00test")"},
      {{"compute", "disk", "create", "--name", "x", "--async"}, "/tarvix.compute.v1.DiskService/Create",
       R"("parent_id":"project-e00test")"},
  };
  for (const Sent& s : sent) {
    cloud_->ClearJournal();
    (void)run(s.args);
    auto calls = cloud_->CallsTo(s.method);
    ASSERT_EQ(calls.size(), 1u) << joined(s.args);
    EXPECT_TRUE(contains(calls[0].requestJSON, s.part)) << joined(s.args) << ": " << calls[0].requestJSON;
  }
}

// Edits do not consult the mode: the resource is read (a missing one is the
// service's NotFound), the editor opens, and nothing is sent until the user
// answers yes to the update; end of input answers no.
TEST_F(ValidateOnlyE2E, EditsReadAndSendOnlyWhatTheUserConfirms) {
  const std::string disk = add("tarvix.compute.v1.Disk", R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                                                             R"(","name":"d1"},"spec":{"size_gibibytes":"10"}})");
  const std::string bucket = add("tarvix.storage.v1.Bucket", R"({"metadata":{"parent_id":")" +
                                                                 std::string(kE2EProject) + R"(","name":"b1"},"spec":{}})");
  const std::string account = add("tarvix.iam.v1.ServiceAccount", R"({"metadata":{"parent_id":")" +
                                                                       std::string(kE2EProject) + R"(","name":"sa1"},"spec":{}})");
  const std::string rename = writeFile("rename.sh", "#!/bin/sh\nsed -i 's/^  name: \\(.*\\)$/  name: \\1-x/' \"$1\"\n", 0700);
  std::map<std::string, std::string> env = kValidateOnly;
  env["TARVIX_EDITOR"] = rename;
  struct Edit {
    std::string name;
    std::vector<std::string> args;
    std::string answers;
    int exitCode;
    std::string read;  // the method that reads the resource
    std::string err;   // a part of the error line; empty for none
    size_t updates;
  };
  const std::string disks = "/tarvix.compute.v1.DiskService/", buckets = "/tarvix.storage.v1.BucketService/",
                    accounts = "/tarvix.iam.v1.ServiceAccountService/";
  const Edit edits[] = {
      {"a key that is not there", {"iam", "v2", "access-key", "edit", "iamaccesskey-e00nonexistent"}, "", 53,
       "/tarvix.iam.v2.AccessKeyService/Get", "", 0},
      {"an account that is not there", {"iam", "service-account", "edit", "serviceaccount-e00nonexistent"}, "", 53,
       accounts + "Get", "", 0},
      {"an instance by a name that is not there", {"compute", "instance", "edit-by-name", "--name", "vm-1"}, "", 53,
       "/tarvix.compute.v1.InstanceService/GetByName", "", 0},
      {"a disk, declined by the end of input", {"compute", "disk", "edit", disk}, "", 6, disks + "Get",
       "update cancelled", 0},
      {"a disk, confirmed", {"compute", "disk", "edit", disk}, "y\n", 0, disks + "Get", "", 1},
      {"an account, declined", {"iam", "service-account", "edit", account}, "n\n", 6, accounts + "Get",
       "update cancelled", 0},
      {"a bucket, declined by the end of input", {"storage", "bucket", "edit", bucket}, "", 6, buckets + "Get",
       "update cancelled", 0},
      {"a bucket by name, confirmed", {"storage", "bucket", "edit-by-name", "--name", "b1"}, "y\n", 0,
       buckets + "GetByName", "", 1},
  };
  for (const Edit& e : edits) {
    cloud_->ClearJournal();
    auto r = run(e.args, e.answers, env);
    EXPECT_EQ(r.exitCode, e.exitCode) << e.name << ": " << r.err;
    if (!e.err.empty()) EXPECT_TRUE(contains(r.err, e.err)) << e.name << ": " << r.err;
    EXPECT_FALSE(cloud_->CallsTo(e.read).empty()) << e.name;
    const std::string update = e.read.substr(0, e.read.rfind('/') + 1) + "Update";
    EXPECT_EQ(cloud_->CallsTo(update).size(), e.updates) << e.name;
    if (e.exitCode != 53) {
      EXPECT_TRUE(contains(r.out, "Do you want to perform this update?")) << e.name << ": " << r.out;
    }
    if (e.updates == 1) EXPECT_TRUE(contains(lastRequest(update)["metadata"].dump(), "-x\"")) << e.name;
  }
}

// The profile names neither a parent nor a tenant: the call sends the
// request without one, and the check refuses it.
class ValidateOnlyWithoutParentE2E : public ValidateOnlyE2E {
 protected:
  ValidateOnlyWithoutParentE2E() : ValidateOnlyE2E(E2ESetup{.project = ""}) {}
};

TEST_F(ValidateOnlyWithoutParentE2E, TheRequestGoesWithoutAParent) {
  const std::vector<Case> cases = {
      {"a list", {"compute", "platform", "list"}, kValidateOnly, 2,
       "validation failed: parent_id: value is required [required]"},
      {"a create", {"compute", "disk", "create", "--name", "x"}, kValidateOnly, 2,
       "validation failed: metadata.parent_id: value is required [required]"},
      {"a list with the SDK not set up", {"compute", "platform", "list"}, kValidateOnlyWithoutSDK, 2,
       "validation failed: parent_id: value is required [required]"},
      {"a list given its parent", {"compute", "platform", "list", "--parent-id", "project-e00given"}, kValidateOnly,
       0, ""},
  };
  expectChecked(cases);
}

}  // namespace
}  // namespace tarvix::validate_only_e2e
