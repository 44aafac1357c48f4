// End-to-end tests of the generated maintenance commands, whose update
// answers with the maintenance operation itself instead of a long-running
// operation. The real binary against the fake cloud.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::maintenance_e2e {
namespace {

using nlohmann::json;

const std::string kMaintenance = "/tarvix.maintenance.v1alpha1.MaintenanceService/";
const std::vector<std::string> kGroup = {"maintenance", "v1alpha1", "maintenance"};

class MaintenanceE2E : public GeneratedE2E {
 protected:
  std::string addMaintenance() {
    return add("tarvix.maintenance.v1alpha1.Maintenance",
               R"({"metadata":{"parent_id":"project-e00test","labels":{"a":"1","b":"2"}},)"
               R"("spec":{"scheduled_at":"2030-01-01T00:00:00Z"},"status":{"state":"STATE_SCHEDULED"}})");
  }
};

TEST_F(MaintenanceE2E, UpdatePrintsTheAnswerAndWaitsForNothing) {
  const std::string id = addMaintenance();
  auto r = run(concat(kGroup, {"update", id, "--scheduled-at", "2030-02-03T04:05:06Z", "--format", "json"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kMaintenance + "Update"),
            json::parse(R"({"metadata":{"id":")" + id + R"("},"spec":{"scheduled_at":"2030-02-03T04:05:06Z"}})"));
  // Patch mode sends the reset mask, here an empty one: no flag named a
  // field to clear.
  EXPECT_EQ(cloud_->CallsTo(kMaintenance + "Update").back().Values("x-resetmask").size(), 1u);
  ASSERT_EQ(cloud_->Calls().size(), 1u) << "no read, no poll: one call";
  json printed = json::parse(r.out);
  ASSERT_EQ(printed.size(), 1u) << r.out;
  EXPECT_EQ(printed["maintenance"]["spec"]["scheduled_at"], "2030-02-03T04:05:06Z") << r.out;
  EXPECT_FALSE(contains(r.err, "waiting for operation")) << r.err;

  // Labels are edited from one read of the maintenance operation.
  cloud_->ClearJournal();
  ASSERT_EQ(run(concat(kGroup, {"update", id, "--labels-add", "a=9,c=3", "--labels-remove", "b"})).exitCode, 0);
  EXPECT_EQ(lastRequest(kMaintenance + "Update")["metadata"]["labels"], json::parse(R"({"a":"9","c":"3"})"));
  EXPECT_TRUE(contains(lastResetMask(kMaintenance + "Update"), "metadata.labels")) << lastResetMask(kMaintenance + "Update");
  EXPECT_EQ(cloud_->CallsTo(kMaintenance + "Get").size(), 1u);

  for (const auto& flag : std::vector<std::string>{"--async", "--all"}) {
    auto unknown = run(concat(kGroup, {"update", id, flag}));
    EXPECT_EQ(unknown.exitCode, 2) << flag << ": " << unknown.err;
  }
  // Without an ID nothing is read for the diff, and the request goes out
  // without metadata.
  cloud_->ClearJournal();
  auto noID = run(concat(kGroup, {"update", "--scheduled-at", "2030-02-03T04:05:06Z", "--diff"}));
  EXPECT_NE(noID.exitCode, 0) << "the fake finds no maintenance operation";
  EXPECT_TRUE(cloud_->CallsTo(kMaintenance + "Get").empty());
  EXPECT_FALSE(lastRequest(kMaintenance + "Update").contains("metadata"));
}

TEST_F(MaintenanceE2E, EditSendsTheEditedScheduleAndPrintsTheAnswer) {
  const std::string id = addMaintenance();
  const std::string editor =
      writeFile("editor.sh", "#!/bin/sh\nsed -i 's/2030-01-01T00:00:00Z/2030-06-01T00:00:00Z/' \"$1\"\n", 0700);
  auto r = run(concat(kGroup, {"edit", id, "--format", "json"}), "y\n", {{"TARVIX_EDITOR", editor}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kMaintenance + "Update")["spec"], json::parse(R"({"scheduled_at":"2030-06-01T00:00:00Z"})"));
  EXPECT_FALSE(lastRequest(kMaintenance + "Update").contains("status")) << "the status is never sent";
  // The answer follows the confirmation prompt.
  const size_t answer = r.out.find("{\n  \"maintenance\"");
  ASSERT_NE(answer, std::string::npos) << r.out;
  const std::string printed = r.out.substr(answer);
  EXPECT_EQ(json::parse(printed)["maintenance"]["spec"]["scheduled_at"], "2030-06-01T00:00:00Z") << r.out;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(id + "-")) << "the edit file is removed";
  }
}

// In the assistant's validate-only mode an update is checked and nothing is
// sent, also by the services that answer an update directly; an edit reads
// the resource and asks before anything is sent.
TEST_F(MaintenanceE2E, ValidateOnlyUpdatesSendNothing) {
  const std::string id = addMaintenance();
  const std::string editor =
      writeFile("editor.sh", "#!/bin/sh\nsed -i 's/2030-01-01T00:00:00Z/2030-06-01T00:00:00Z/' \"$1\"\n", 0700);
  const std::map<std::string, std::string> env = {{"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"},
                                                  {"TARVIX_EDITOR", editor}};
  // Valid requests: the metadata of each names its parent.
  const std::string parent = kE2EProject;
  const std::vector<std::vector<std::string>> commands = {
      concat(kGroup, {"update", id, "--parent-id", parent, "--scheduled-at", "2030-02-03T04:05:06Z", "--labels-add",
                      "c=3"}),
      {"quotas", "quota-allowance", "update", "quotaallowance-e00q", "--parent-id", parent, "--limit", "0"},
      {"logging", "stream", "update", "loggingstream-e00s", "--parent-id", parent, "--filter-match-expression",
       "{app=\"a\"}", "--format-message-json-mode", "--sink-object-storage-object-prefix", "p/"},
      {"registry", "update", "registry-e00r", "--parent-id", parent, "--description", "d"},
      {"tunnel", "update", "applicationtunnel-e00t", "--parent-id", parent, "--title", "t"},
  };
  for (const auto& args : commands) {
    cloud_->ClearJournal();
    auto r = run(args, "", env);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(args) << " sent " << cloud_->Calls().front().method;
  }
  for (const std::string& answer : {"", "y\n"}) {
    cloud_->ClearJournal();
    auto r = run(concat(kGroup, {"edit", id}), answer, env);
    EXPECT_EQ(r.exitCode, answer.empty() ? 6 : 0) << r.err;
    EXPECT_EQ(cloud_->CallsTo(kMaintenance + "Get").size(), 1u) << answer;
    EXPECT_EQ(cloud_->CallsTo(kMaintenance + "Update").size(), answer.empty() ? 0u : 1u) << answer;
  }
}

// The version is not lifted: users type it.
TEST_F(MaintenanceE2E, PathsKeepTheVersion) {
  const std::string id = addMaintenance();
  EXPECT_EQ(runJSON(concat(kGroup, {"get", id}))["metadata"]["id"], id);
  json listed = runJSON(concat(kGroup, {"list"}));
  EXPECT_EQ(listed["items"].size(), 1u) << listed.dump();
  EXPECT_EQ(lastRequest(kMaintenance + "List"), json::parse(R"({"parent_id":"project-e00test"})"));
  for (const auto& args : std::vector<std::vector<std::string>>{{"maintenance", "maintenance", "list"},
                                                                {"maintenance", "v1", "maintenance", "list"}}) {
    EXPECT_EQ(run(args).exitCode, 2) << joined(args);
  }
}

}  // namespace
}  // namespace tarvix::maintenance_e2e
