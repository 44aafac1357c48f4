// End-to-end tests of the generated registry and tunnel commands: the
// service groups are dissolved, so the commands stand directly under their
// areas (and under v1 as aliases). The real binary against the fake cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::registry_e2e {
namespace {

using nlohmann::json;

const std::string kRegistry = "/tarvix.registry.v1.RegistryService/";
const std::string kArtifact = "/tarvix.registry.v1.ArtifactService/";
const std::string kTunnel = "/tarvix.tunnel.v1.TunnelService/";

using RegistryTunnelE2E = GeneratedE2E;

TEST_F(RegistryTunnelE2E, CommandsStandUnderTheArea) {
  const std::string registry =
      add("tarvix.registry.v1.Registry", R"({"metadata":{"parent_id":"project-e00test","name":"r"}})");
  const std::string tunnel = add("tarvix.tunnel.v1.Tunnel", R"({"metadata":{"parent_id":"project-e00test"}})");
  for (const auto& args : std::vector<std::vector<std::string>>{{"registry", "get", registry},
                                                                {"registry", "v1", "get", registry}}) {
    EXPECT_EQ(runJSON(args)["metadata"]["name"], "r") << joined(args);
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"tunnel", "get", tunnel},
                                                                {"tunnel", "v1", "get", tunnel}}) {
    EXPECT_EQ(runJSON(args)["metadata"]["id"], tunnel) << joined(args);
  }
  // The service groups' own words lead nowhere; tunnels have no names.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"registry", "registry", "get", registry}, {"tunnel", "tunnel", "get", tunnel},
           {"tunnel", "get-by-name", "--name", "t"}, {"tunnel", "update", tunnel, "--region", "eu-north1"},
           {"tunnel", "list-aggregated", "--region", "eu-north1"}}) {
    EXPECT_EQ(run(args).exitCode, 2) << joined(args);
  }

  // The hand-written commands of the areas join these listings by
  // themselves; the generated ones are all there, and no service group.
  auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  const std::map<std::string, std::vector<std::string>> listings = {
      {"registry", {"create", "delete", "edit", "edit-by-name", "get", "get-by-name", "image", "list", "operation", "update"}},
      {"tunnel", {"create", "delete", "edit", "get", "list", "operation", "update"}},
  };
  for (const auto& [area, want] : listings) {
    auto help = run({area});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    const std::vector<std::string> listed = listedCommands(help.out);
    for (const std::string& name : want) EXPECT_TRUE(has(listed, name)) << area << " " << name << ":\n" << help.out;
    for (const std::string& name : {area, std::string("list-aggregated")}) {
      EXPECT_FALSE(has(listed, name)) << area << " " << name << ":\n" << help.out;
    }
  }
  cloud_->ClearJournal();
  ASSERT_EQ(run({"registry", "list-aggregated", "--parent-id", kE2EProject}).exitCode, 0);
  EXPECT_EQ(cloud_->CallsTo(kRegistry + "ListAggregated").size(), 1u);
}

TEST_F(RegistryTunnelE2E, ImagesAndTheRegionOfARegistry) {
  const std::string registry =
      add("tarvix.registry.v1.Registry", R"({"metadata":{"parent_id":"project-e00test","name":"r"}})");
  answer(kArtifact + "List", R"({"items":[{"id":"artifact-e00a","name":"app:1.0"}]})");
  for (const auto& args : std::vector<std::vector<std::string>>{{"registry", "image", "list", "--parent-id", registry},
                                                                {"registry", "v1", "image", "list", "--parent-id", registry}}) {
    cloud_->ClearJournal();
    json listed = runJSON(args);
    EXPECT_EQ(listed["items"][0]["id"], "artifact-e00a") << joined(args) << ": " << listed.dump();
    EXPECT_EQ(lastRequest(kArtifact + "List"), json::parse(R"({"parent_id":")" + registry + R"("})")) << joined(args);
  }

  // Only a new registry takes a region; a registry without a description
  // is sent without a spec.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"registry", "update", registry, "--region", "eu-north1"},
           {"registry", "list-aggregated", "--parent-id", kE2EProject, "--region", "eu-north1"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 2) << joined(args);
    EXPECT_TRUE(contains(r.err, "unknown flag")) << r.err;
  }
  cloud_->ClearJournal();
  ASSERT_EQ(run({"registry", "create", "--name", "r2", "--parent-id", kE2EProject, "--async"}).exitCode, 0);
  EXPECT_EQ(lastRequest(kRegistry + "Create"),
            json::parse(R"({"metadata":{"name":"r2","parent_id":")" + std::string(kE2EProject) + R"("}})"));
}

// The schema's bounds on a tunnel's texts hold in validate-only mode; a
// text within them passes, and still nothing is sent.
TEST_F(RegistryTunnelE2E, TunnelTextBoundsInValidateOnlyMode) {
  const std::map<std::string, std::string> env = {{"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};
  struct Case {
    std::string flag;
    size_t length;
    int wantExit;
  };
  const Case cases[] = {{"--title", 256, 0}, {"--title", 257, 2}, {"--description", 1024, 0}, {"--description", 1025, 2}};
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run({"tunnel", "create", "--parent-id", kE2EProject, c.flag, std::string(c.length, 'x')}, "", env);
    EXPECT_EQ(r.exitCode, c.wantExit) << c.flag << " " << c.length << ": " << r.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.flag << " " << c.length;
  }
}

TEST_F(RegistryTunnelE2E, ImageDeletePrintsTheOperationAndReadsNothing) {
  answer(kArtifact + "Delete",
         R"({"id":"op-e00del","resource_id":"artifact-e00a","created_at":"2025-01-01T00:00:00Z",)"
         R"("finished_at":"2025-01-01T00:00:01Z","status":{}})");
  json op = runJSON({"registry", "image", "delete", "artifact-e00a"});
  EXPECT_EQ(op["id"], "op-e00del") << op.dump();
  EXPECT_EQ(lastRequest(kArtifact + "Delete"), json::parse(R"({"id":"artifact-e00a"})"));
  EXPECT_TRUE(cloud_->CallsTo(kArtifact + "Get").empty()) << "a deleted image is not read";

  const std::string registry =
      add("tarvix.registry.v1.Registry", R"({"metadata":{"parent_id":"project-e00test","name":"r"}})");
  auto started = run({"registry", "delete", registry, "--force", "--async"});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  EXPECT_EQ(lastRequest(kRegistry + "Delete"), json::parse(R"({"id":")" + registry + R"(","force":true})"));
  // Waiting for the deletion reads the registry back: it is gone, so the
  // operation is the outcome.
  const std::string operation = started.out.substr(0, started.out.find('\n'));
  json waited = runJSON({"registry", "operation", "wait", operation});
  EXPECT_EQ(waited["id"], operation) << waited.dump();
  EXPECT_EQ(cloud_->CallsTo(kRegistry + "Get").size(), 1u);
}

}  // namespace
}  // namespace tarvix::registry_e2e
