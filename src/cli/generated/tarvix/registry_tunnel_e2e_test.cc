// End-to-end tests of the generated registry and tunnel commands: the
// service groups are dissolved, so the commands stand directly under their
// areas (and under v1 as aliases). The real binary against the fake cloud.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/generated/e2e/e2e_testing.h"

namespace tarvix::registry_e2e {
namespace {

using nlohmann::json;

// Full method paths are built by appending the method name to these prefixes.
const std::string kRegistry = "/tarvix.registry.v1.RegistryService/";
const std::string kArtifact = "/tarvix.registry.v1.ArtifactService/";
const std::string kTunnel = "/tarvix.tunnel.v1.TunnelService/";

using RegistryTunnelE2E = GeneratedE2E;

TEST_F(RegistryTunnelE2E, CommandsStandUnderTheArea) {
  const std::string registry =
      add("tarvix.registry.v1.Registry", R"({"metadata":{"parent_id":"project-e00test","name":"r"}})");
  const std::string tunnel = add("tarvix.tunnel.v1.Tunnel", R"({"metadata":{"parent_id":"project-e00test"}})");
  // The short path and the v1 path must reach the same stored registry.
  for (const auto& args : std::vector<std::vector<std::string>>{{"registry", "get", registry},
                                                                {"registry", "v1", "get", registry}}) {
    EXPECT_EQ(runJSON(args)["metadata"]["name"], "r") << joined(args);
  }
  // The tunnel was stored without a name, so its ID is compared instead.
  for (const auto& args : std::vector<std::vector<std::string>>{{"tunnel", "get", tunnel},
                                                                {"tunnel", "v1", "get", tunnel}}) {
    EXPECT_EQ(runJSON(args)["metadata"]["id"], tunnel) << joined(args);
  }
  // The service groups' own words lead nowhere; tunnels have no names.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"registry", "registry", "get", registry}, {"tunnel", "tunnel", "get", tunnel},
           {"tunnel", "get-by-name", "--name", "t"}, {"tunnel", "update", tunnel, "--region", "eu-north1"},
           {"tunnel", "list-aggregated", "--region", "eu-north1"}}) {
    // Exit code 2 shows that the command line itself was refused, including update without the
    // version word.
    EXPECT_EQ(run(args).exitCode, 2) << joined(args);
  }

  auto help = run({"registry"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  for (const char* child : {"create", "edit-by-name", "get-by-name", "image", "operation", "update", "v1"}) {
    // The spaces around the word make it match a whole entry of the listing: "  update " is not
    // found inside a longer name. The same pattern below proves that no registry group is listed.
    EXPECT_TRUE(contains(help.out, "  " + std::string(child) + " ")) << child << ":\n" << help.out;
  }
  // The command is missing from the help but still runs, as the call below shows.
  EXPECT_FALSE(contains(help.out, "list-aggregated")) << help.out;
  EXPECT_FALSE(contains(help.out, "  registry ")) << help.out;
  // Clearing the journal drops the earlier calls, so the count of one belongs to this command.
  cloud_->ClearJournal();
  ASSERT_EQ(run({"registry", "list-aggregated", "--parent-id", kE2EProject}).exitCode, 0);
  EXPECT_EQ(cloud_->CallsTo(kRegistry + "ListAggregated").size(), 1u);
}

TEST_F(RegistryTunnelE2E, ImageDeletePrintsTheOperationAndReadsNothing) {
  // The answer already carries finished_at and an empty status, so the operation is complete when
  // it arrives.
  answer(kArtifact + "Delete",
         R"({"id":"op-e00del","resource_id":"artifact-e00a","created_at":"2025-01-01T00:00:00Z",)"
         R"("finished_at":"2025-01-01T00:00:01Z","status":{}})");
  json op = runJSON({"registry", "image", "delete", "artifact-e00a"});
  EXPECT_EQ(op["id"], "op-e00del") << op.dump();
  EXPECT_EQ(lastRequest(kArtifact + "Delete"), json::parse(R"({"id":"artifact-e00a"})"));
  // Reading the artifact after its deletion would show up here as a Get call.
  EXPECT_TRUE(cloud_->CallsTo(kArtifact + "Get").empty()) << "a deleted image is not read";

  cloud_->ClearJournal();
  const std::string registry =
      add("tarvix.registry.v1.Registry", R"({"metadata":{"parent_id":"project-e00test","name":"r"}})");
  // With --async the command need not wait for the deletion to finish. The --force flag must reach
  // the service as a field of the request, next to the ID.
  ASSERT_EQ(run({"registry", "delete", registry, "--force", "--async"}).exitCode, 0);
  EXPECT_EQ(lastRequest(kRegistry + "Delete"), json::parse(R"({"id":")" + registry + R"(","force":true})"));
}

}  // namespace
}  // namespace tarvix::registry_e2e
