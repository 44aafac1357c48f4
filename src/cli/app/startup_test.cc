/*
 * Checks that protobuf descriptors for the service APIs are built lazily: none when the command
 * tree is built or a service is listed, and only the needed ones when a single command is
 * initialised. Each test body runs as an exit test whose child process builds the tree, looks up a
 * command and compares the generated pool with an expected state. The child reports through its
 * exit code: 0 for a match, 1 for a wrong loaded state, 2 for a command that was not found.
 */
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/app/app.h"
#include "cli/command/command.h"

namespace tarvix::cli {
namespace {

namespace pb = google::protobuf;

const std::vector<std::string> kAPIFiles = {
    "tarvix/compute/v1/instance_service.proto",
    "tarvix/compute/v1/disk_service.proto",
    "tarvix/mk8s/v1/cluster_service.proto",
    "tarvix/mk8s/v1/node_group_service.proto",
};

// Exits 0 when every file's loaded state is as expected, else lists the
// files that differ and exits 1.
void ExpectLoaded(const std::vector<std::string>& files, bool loaded, const char* when) {
  bool ok = true;
  for (const auto& f : files) {
    // Asks without loading: a lookup such as FindFileByName would build the file in the generated
    // pool and spoil later checks.
    if (pb::DescriptorPool::generated_pool()->InternalIsFileLoaded(f) != loaded) {
      std::fprintf(stderr, "%s: %s is %s\n", when, f.c_str(), loaded ? "not loaded" : "loaded");
      ok = false;
    }
  }
  // Returns normally on a match, so checks can be chained and the caller must end with its own
  // exit(0).
  if (!ok) std::exit(1);
}

command::Command* Find(command::Command& root, const std::vector<std::string>& path) {
  auto [found, rest, err] = root.Find(path);
  return err ? nullptr : found;
}

// The descriptor pool is process-wide, so each check runs in a fresh
// process: "threadsafe" death tests re-run the test program for the
// statement alone.
class StartupTest : public ::testing::Test {
 protected:
  // GoogleTest restores its flags after each test, so the style is set again here.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StartupTest, RootTreeBuildsNoAPIDescriptors) {
  EXPECT_EXIT(
      {
        ExpectLoaded(kAPIFiles, false, "before start-up");
        auto root = BuildRootCommand();
        ExpectLoaded(kAPIFiles, false, "after start-up");
        // The listings of a service read names and short texts only.
        command::Command* service = Find(*root, {"compute", "instance"});
        if (service == nullptr) std::exit(2);
        for (const auto& child : service->Commands()) (void)child->shortDesc;
        ExpectLoaded(kAPIFiles, false, "after listing compute instance");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupTest, OneCommandBuildsOnlyItsSchema) {
  struct Case {
    std::string name;
    std::vector<std::string> path;
    std::vector<std::string> loaded, notLoaded;
  };
  // Files in neither list go unchecked: "compute instance get" says nothing about
  // node_group_service.proto.
  const std::vector<Case> cases = {
      {"compute instance get", {"compute", "instance", "get"},
       {"tarvix/compute/v1/instance_service.proto"},
       {"tarvix/compute/v1/disk_service.proto", "tarvix/mk8s/v1/cluster_service.proto"}},
      {"mk8s cluster create", {"mk8s", "cluster", "create"},
       {"tarvix/mk8s/v1/cluster_service.proto"},
       {"tarvix/compute/v1/instance_service.proto", "tarvix/mk8s/v1/node_group_service.proto"}},
      {"compute disk edit", {"compute", "disk", "edit"},
       {"tarvix/compute/v1/disk_service.proto"},
       {"tarvix/compute/v1/instance_service.proto", "tarvix/mk8s/v1/cluster_service.proto"}},
  };
  for (const auto& c : cases) {
    // The tree is built inside the statement, so descriptors loaded for one case never reach the
    // next.
    EXPECT_EXIT(
        {
          auto root = BuildRootCommand();
          command::Command* cmd = Find(*root, c.path);
          if (cmd == nullptr) std::exit(2);
          cmd->EnsureInit();
          ExpectLoaded(c.loaded, true, "after building the command");
          ExpectLoaded(c.notLoaded, false, "after building the command");
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

}  // namespace
}  // namespace tarvix::cli
