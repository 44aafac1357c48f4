// End-to-end tests of the generated maintenance commands, whose update
// answers with the maintenance operation itself instead of a long-running
// operation. The real binary against the fake cloud.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/generated/e2e/e2e_testing.h"

namespace tarvix::maintenance_e2e {
namespace {

using nlohmann::json;

// The trailing slash lets a test append the bare method name, as in kMaintenance + "Update".
const std::string kMaintenance = "/tarvix.maintenance.v1alpha1.MaintenanceService/";
const std::vector<std::string> kGroup = {"maintenance", "v1alpha1", "maintenance"};

class MaintenanceE2E : public GeneratedE2E {
 protected:
  // The stored schedule and the labels a=1 and b=2 are the starting values that the edits below
  // are checked against.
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
  // The request holds just the ID and the changed field; the stored labels and status are not sent
  // back.
  EXPECT_EQ(lastRequest(kMaintenance + "Update"),
            json::parse(R"({"metadata":{"id":")" + id + R"("},"spec":{"scheduled_at":"2030-02-03T04:05:06Z"}})"));
  EXPECT_FALSE(lastResetMask(kMaintenance + "Update").empty()) << "patch mode sends the reset mask";
  // This count covers the update alone, so adding the resource must leave no call in the journal.
  ASSERT_EQ(cloud_->Calls().size(), 1u) << "no read, no poll: one call";
  json printed = json::parse(r.out);
  ASSERT_EQ(printed.size(), 1u) << r.out;
  EXPECT_EQ(printed["maintenance"]["spec"]["scheduled_at"], "2030-02-03T04:05:06Z") << r.out;
  EXPECT_FALSE(contains(r.err, "waiting for operation")) << r.err;

  // Labels are edited from one read of the maintenance operation.
  cloud_->ClearJournal();
  // The stored labels {a:1, b:2} become {a:9, c:3}: a is overwritten, c is added and b is dropped.
  // The request carries the whole resulting map, which is why this update needs a Get first.
  ASSERT_EQ(run(concat(kGroup, {"update", id, "--labels-add", "a=9,c=3", "--labels-remove", "b"})).exitCode, 0);
  EXPECT_EQ(lastRequest(kMaintenance + "Update")["metadata"]["labels"], json::parse(R"({"a":"9","c":"3"})"));
  EXPECT_EQ(cloud_->CallsTo(kMaintenance + "Get").size(), 1u);

  // Update has neither flag, so both must end in exit code 2.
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
  // The script stands in for an interactive editor: it gets the edit file as its first argument
  // and changes the date in place. Mode 0700 makes it executable.
  const std::string editor =
      writeFile("editor.sh", "#!/bin/sh\nsed -i 's/2030-01-01T00:00:00Z/2030-06-01T00:00:00Z/' \"$1\"\n", 0700);
  auto r = run(concat(kGroup, {"edit", id, "--format", "json"}), "y\n", {{"TARVIX_EDITOR", editor}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kMaintenance + "Update")["spec"], json::parse(R"({"scheduled_at":"2030-06-01T00:00:00Z"})"));
  EXPECT_FALSE(lastRequest(kMaintenance + "Update").contains("status")) << "the status is never sent";
  // Other text may come before the JSON on standard output, so parsing starts at the last brace
  // that opens a line. Nested braces are indented and do not match. Without a match, npos + 1
  // wraps to 0 and the whole output is parsed.
  const std::string printed = r.out.substr(r.out.rfind("\n{") + 1);
  EXPECT_EQ(json::parse(printed)["maintenance"]["spec"]["scheduled_at"], "2030-06-01T00:00:00Z") << r.out;
  // The edit file's name starts with the resource ID and a dash, so a leftover would show up in
  // the temporary directory.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(id + "-")) << "the edit file is removed";
  }
}

// The version is not lifted: users type it.
TEST_F(MaintenanceE2E, PathsKeepTheVersion) {
  const std::string id = addMaintenance();
  EXPECT_EQ(runJSON(concat(kGroup, {"get", id}))["metadata"]["id"], id);
  json listed = runJSON(concat(kGroup, {"list"}));
  EXPECT_EQ(listed["items"].size(), 1u) << listed.dump();
  // No parent was given on the command line; the request still carries the project of the
  // fixture's profile.
  EXPECT_EQ(lastRequest(kMaintenance + "List"), json::parse(R"({"parent_id":"project-e00test"})"));
  // Leaving the version out and typing v1 must both fail with exit code 2.
  for (const auto& args : std::vector<std::vector<std::string>>{{"maintenance", "maintenance", "list"},
                                                                {"maintenance", "v1", "maintenance", "list"}}) {
    EXPECT_EQ(run(args).exitCode, 2) << joined(args);
  }
}

}  // namespace
}  // namespace tarvix::maintenance_e2e
