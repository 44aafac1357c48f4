// The generated clients against the schema they were generated from: every
// service with an address name, outside the common operation services, has
// a client, with the schema's methods in order (but those that the naming
// table leaves out), and each method follows the rule that the generic call
// path of the commands reads from the schema at run time.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "sdk/schemadocs/schema_pool.h"
#include "sdk/services/client_naming.h"
#include "sdk/services/fill_rule.h"
#include "sdk/services/method_spec.h"
#include "sdk/services/tarvix/services.h"

namespace tarvix::services {
namespace {

namespace fs = std::filesystem;

// The schema files below public-proto that declare a service.
std::vector<std::string> serviceFiles() {
  const fs::path root = fs::path(TARVIX_SOURCE_DIR) / "public-proto";
  const std::regex service(R"(^[ \t]*service[ \t]+[A-Za-z_])");
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "tarvix")) {
    if (entry.path().extension() != ".proto") continue;
    const std::string rel = fs::relative(entry.path(), root).string();
    if (rel.starts_with("tarvix/common/")) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (std::regex_search(line, service)) {
        files.push_back(rel);
        break;
      }
    }
  }
  return files;
}

TEST(GeneratedClientsTest, FollowTheSchemasRules) {
  std::map<std::string, std::span<const MethodSpec>, std::less<>> clients;
  for (const ClientMethods& c : AllClientMethods()) clients.emplace(std::string(c.service), c.methods);
  size_t services = 0;
  for (const std::string& name : serviceFiles()) {
    const auto* file = schemadocs::FindFile(name);
    ASSERT_NE(file, nullptr) << name;
    for (int i = 0; i < file->service_count(); ++i) {
      const auto& service = *file->service(i);
      auto client = clients.find(service.full_name());
      if (!HasClient(service)) {
        EXPECT_EQ(client, clients.end()) << service.full_name() << " has no address name, yet a client";
        continue;
      }
      ++services;
      ASSERT_NE(client, clients.end()) << service.full_name() << " has no client";
      std::vector<const google::protobuf::MethodDescriptor*> rpcs;
      for (int j = 0; j < service.method_count(); ++j) {
        if (ClientMethodName(*service.method(j))) rpcs.push_back(service.method(j));
      }
      const std::span<const MethodSpec> methods = client->second;
      ASSERT_EQ(methods.size(), rpcs.size()) << service.full_name();
      for (size_t j = 0; j < rpcs.size(); ++j) {
        const auto& rpc = *rpcs[j];
        const MethodSpec& spec = methods[j];
        const MethodPlan plan = PlanOf(rpc);
        EXPECT_EQ(std::string(spec.path), "/" + service.full_name() + "/" + rpc.name());
        EXPECT_EQ(spec.fill, plan.fill.kind) << rpc.full_name();
        EXPECT_EQ(std::vector<std::string>(spec.fillTypes.begin(), spec.fillTypes.end()), plan.fill.allowedTypes)
            << rpc.full_name();
        EXPECT_EQ(spec.update, plan.update) << rpc.full_name();
      }
    }
  }
  EXPECT_EQ(clients.size(), services) << "a client of no schema service";
}

// Whether a chain of accessors compiles from the root set.
#define TARVIX_REACHES(chain) \
  std::is_invocable_v<decltype([](const auto& s) -> decltype(s.chain) { return s.chain; }), const Services&>

// Areas present by name only: most have levels that end in empty sets; the
// pds, hivetender planner and modelforge areas have no set at all.
TEST(GeneratedAccessorsTest, AreasPresentByNameOnly) {
  struct Case {
    std::string chain;
    bool reached;
    bool want;
  };
  const Case cases[] = {
      {"Monitoring().V1()", TARVIX_REACHES(Monitoring().V1()), true},
      {"Sched().Legacy().Hivetender().V1Alpha1()", TARVIX_REACHES(Sched().Legacy().Hivetender().V1Alpha1()), true},
      {"Sched().Legacy().V1Alpha1().Resource()", TARVIX_REACHES(Sched().Legacy().V1Alpha1().Resource()), true},
      {"Secmon().V1()", TARVIX_REACHES(Secmon().V1()), true},
      {"Shell().V1Alpha1()", TARVIX_REACHES(Shell().V1Alpha1()), true},
      {"Hivetender().V1Alpha1()", TARVIX_REACHES(Hivetender().V1Alpha1()), true},
      {"Hivetender().Planner()", TARVIX_REACHES(Hivetender().Planner()), false},
      {"Pds()", TARVIX_REACHES(Pds()), false},
      {"Modelforge()", TARVIX_REACHES(Modelforge()), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reached, c.want) << c.chain;
}

#undef TARVIX_REACHES

}  // namespace
}  // namespace tarvix::services
