// Start-up registers no schema file with protobuf: building the whole tree,
// help texts of groups included, reads the build's indexes only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "cli/app/app.h"
#include "cli/command/command.h"
#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::cli {
namespace {

std::set<std::string> Registered() {
  std::set<std::string> out;
  for (const std::string& file : schemadocs::IndexedFiles()) {
    if (schemadocs::IsFileRegistered(file)) out.insert(file);
  }
  return out;
}

// The descriptor pool is process-wide, so the check runs in a fresh process.
TEST(StartupSchema, BuildingTheRootRegistersNoSchemaFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Test schemas of this program register themselves, and their
        // imports, at start; the area files are not among them.
        const std::set<std::string> before = Registered();
        if (before.count("tarvix/compute/v1/instance_service.proto") || before.count("tarvix/mk8s/v1/cluster.proto")) {
          std::fprintf(stderr, "area files registered before start-up\n");
          std::exit(2);
        }
        auto root = BuildRootCommand();
        std::function<void(command::Command&)> visit = [&](command::Command& cmd) {
          (void)cmd.CommandPath();
          (void)cmd.shortDesc;
          for (const auto& child : cmd.Commands()) visit(*child);
        };
        visit(*root);
        bool same = true;
        for (const std::string& file : Registered()) {
          if (!before.count(file)) {
            std::fprintf(stderr, "registered by start-up: %s\n", file.c_str());
            same = false;
          }
        }
        std::exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarvix::cli
