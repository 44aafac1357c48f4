// End-to-end tests of the applications commands: Kubernetes releases under
// both spellings of their group, label edits of an update, the release
// inputs kept out of the logs, and the VM application template catalogue:
// the real binary against the fake cloud.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::applications_e2e {
namespace {

using nlohmann::json;

// Both prefixes end in a slash, so a test appends the bare method name: kRelease + "Get" is the
// full path that the fake cloud's journal is searched by.
const std::string kRelease = "/tarvix.applications.v1alpha1.K8sReleaseService/";
const std::string kTemplates = "/tarvix.applications.v1alpha1.VmAppTemplateService/";

// Adds a way to seed a deployed release, so that get and update have an object to work on; the
// template tests set their answers by hand instead.
class ApplicationsE2E : public GeneratedE2E {
 protected:
  // Stores a release under kE2EProject and returns its ID. The labels text is spliced into the
  // document unquoted, so it must itself be a JSON object such as {"a":"0"}; the default gives a
  // release without labels.
  std::string addRelease(const std::string& labels = "{}") {
    return add("tarvix.applications.v1alpha1.K8sRelease",
               R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","labels":)" + labels +
                   R"(},"spec":{"cluster_id":"mk8scluster-e00c","product_slug":"db","namespace":"ns",)"
                   R"("application_name":"db1"},"status":{"state":"DEPLOYED"}})");
  }
};

// The older digit-split spelling of the group reaches the same commands;
// the operation group is named as the service's bindings are.
TEST_F(ApplicationsE2E, ReleaseGroupUnderBothNames) {
  const std::string id = addRelease();
  auto current = run({"applications", "v1alpha1", "k8s-release", "get", id, "--format", "json"});
  auto older = run({"applications", "v1alpha1", "k-8-s-release", "get", id, "--format", "json"});
  ASSERT_EQ(current.exitCode, 0) << current.err;
  ASSERT_EQ(older.exitCode, 0) << older.err;
  EXPECT_EQ(current.out, older.out);
  // One call for each of the two runs. Equal output alone would not show that both spellings reach
  // the same service method.
  EXPECT_EQ(cloud_->CallsTo(kRelease + "Get").size(), 2u);

  // Named without a subcommand, the group prints its help to stdout and exits with 0, so the text
  // is looked for in out and not in err.
  auto ops = run({"applications", "v1alpha1", "k-8-s-release", "operation"});
  ASSERT_EQ(ops.exitCode, 0) << ops.err;
  EXPECT_TRUE(contains(ops.out, "Manage operations for K8SRelease service.")) << ops.out;

  // The identifiers are immutable: update has no flag for them.
  for (const char* flag : {"--region", "--cluster-id", "--product-slug", "--namespace", "--application-name"}) {
    // The release exists and its ID is given, so the flag is the one thing wrong with the command;
    // exit code 2 is that of a refused command line.
    auto r = run({"applications", "v1alpha1", "k8s-release", "update", id, flag, "x"});
    EXPECT_EQ(r.exitCode, 2) << flag;
    EXPECT_TRUE(contains(r.err, std::string("unknown flag: ") + flag)) << r.err;
  }
}

TEST_F(ApplicationsE2E, ReleaseUpdateEditsLabels) {
  // Starting from a=0 and c=3, adding b=2 and removing a must leave b=2 and c=3.
  const std::string id = addRelease(R"({"a":"0","c":"3"})");
  json updated =
      runJSON({"applications", "v1alpha1", "k8s-release", "update", id, "--labels-add", "b=2", "--labels-remove", "a"});
  // The request carries the whole resulting map and not the edits. No flag names c, so c=3 can
  // only come from the stored release.
  EXPECT_EQ(lastRequest(kRelease + "Update")["metadata"]["labels"], json::parse(R"({"b":"2","c":"3"})"));
  // The mask travels beside the body, so it is checked apart: a right map in the body does not
  // show that the field is named in the mask.
  EXPECT_TRUE(contains(lastResetMask(kRelease + "Update"), "metadata.labels")) << lastResetMask(kRelease + "Update");
  EXPECT_EQ(updated["metadata"]["labels"], json::parse(R"({"b":"2","c":"3"})")) << updated.dump();

  // --labels gives the whole map and --labels-add edits the present one, so the two together are
  // refused, with both names in the message.
  auto both = run({"applications", "v1alpha1", "k8s-release", "update", id, "--labels", "x=1", "--labels-add", "b=2"});
  EXPECT_NE(both.exitCode, 0);
  EXPECT_TRUE(contains(both.err, "[labels labels-add]")) << both.err;
  // The journal is not cleared in this test, so the one call counted is the successful update
  // above.
  EXPECT_EQ(cloud_->CallsTo(kRelease + "Update").size(), 1u) << "refused before the run";
}

// values and set are secrets of the logs: hidden in every record, whether
// or not they were given; the service receives them.
TEST_F(ApplicationsE2E, DebugLogsHideTheReleaseInputs) {
  // With --async the command need not wait for the operation of the create.
  auto r = run({"applications", "v1alpha1", "k8s-release", "create", "--cluster-id", "mk8scluster-e00c",
                "--product-slug", "db", "--namespace", "ns", "--application-name", "db1", "--values",
                "password: values-secret-4410", "--set", "admin.password=set-secret-9921", "--debug", "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json sent = lastRequest(kRelease + "Create");
  EXPECT_EQ(sent["spec"]["values"], "password: values-secret-4410");
  // The dot in admin.password does not nest: the text before the equals sign stays one key of a
  // flat map.
  EXPECT_EQ(sent["spec"]["set"], json::parse(R"({"admin.password":"set-secret-9921"})"));
  EXPECT_EQ(sent["metadata"]["parent_id"], kE2EProject);
  const std::string logged = logFiles();
  // Stderr and the log files are searched separately, as a marker in one would say nothing of the
  // other.
  for (const std::string& text : {r.err, logged}) {
    EXPECT_TRUE(contains(text, "**HIDDEN**")) << text;
    // The third text is the key of --set and not its value; the key has to be hidden as well.
    for (const char* secret : {"values-secret-4410", "set-secret-9921", "admin.password"}) {
      EXPECT_FALSE(contains(text, secret)) << secret << " in " << text;
    }
  }
}

TEST_F(ApplicationsE2E, TemplateListAndGet) {
  answer(kTemplates + "List",
         R"({"items":[{"metadata":{"id":"vmapptemplate-e00t","name":"jupyter"},)"
         R"("spec":{"kind":"workbay"},"status":{"min_disk_size_bytes":"1024","categories":["ml"]}}]})");
  // Comma lists and repeated flags add up in the order given: "ml,notebooks" followed by "db"
  // sends three categories.
  auto table = run({"applications", "v1alpha1", "vm-app-template", "list", "--categories", "ml,notebooks",
                    "--categories", "db", "--global-only", "--format", "table"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // The comparison covers the whole request. No flag gives a parent, yet parent_id is sent as the
  // test project.
  EXPECT_EQ(lastRequest(kTemplates + "List"),
            json::parse(R"({"parent_id":")" + std::string(kE2EProject) +
                        R"(","categories":["ml","notebooks","db"],"global_only":true})"));
  // The answer has no region, supported platforms or input fields, so these headings show that a
  // column stays even when no row fills it.
  for (const char* column : {"METADATA.ID", "METADATA.REGION", "STATUS.MIN_DISK_SIZE_BYTES",
                             "STATUS.SUPPORTED_PLATFORMS", "STATUS.INPUT_FIELDS"}) {
    EXPECT_TRUE(contains(table.out, column)) << column << " in " << table.out;
  }
  EXPECT_TRUE(contains(table.out, "vmapptemplate-e00t")) << table.out;
  // The answered item does have a spec, with a kind, so a missing heading is not due to missing
  // data.
  EXPECT_FALSE(contains(table.out, "SPEC.")) << "the spec is no column: " << table.out;

  answer(kTemplates + "Get", R"({"metadata":{"id":"vmapptemplate-e00t"}})");
  json got = runJSON({"applications", "v1alpha1", "vm-app-template", "get", "vmapptemplate-e00t"});
  // The positional argument becomes the id, and nothing else is sent with it.
  EXPECT_EQ(lastRequest(kTemplates + "Get"), json::parse(R"({"id":"vmapptemplate-e00t"})"));
  EXPECT_EQ(got["metadata"]["id"], "vmapptemplate-e00t");
}

}  // namespace
}  // namespace tarvix::applications_e2e
