/*
 * Checks the name spellings and the sorting of methods into families and modes, with one table of
 * cases per test. The spelling tests need plain strings; the family test looks up a service in the
 * pool of compiled-in descriptors and asks FamilyOf and ModeOf about the same method, so a change
 * that moves one answer and not the other shows up.
 */
#include "cli/api/engine/schema_info.h"

#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include "cli/api/engine/engine_testing.h"

namespace tarvix::engine {
namespace {

namespace pb = google::protobuf;

TEST(KebabCase, Names) {
  struct Case {
    std::string in, flag, method;
  };
  // The row with "NVL" is the one where the two spellings part: flags keep the run joined to the
  // next word, method names split it.
  const std::vector<Case> cases = {
      {"parent_id", "parent-id", "parent-id"},
      {"expiresAt", "expires-at", "expires-at"},
      {"GetByName", "get-by-name", "get-by-name"},
      {"ListInstancesByNVLInstanceGroup", "list-instances-by-nvlinstance-group", "list-instances-by-nvl-instance-group"},
      {"size_gibibytes", "size-gibibytes", "size-gibibytes"},
      {"ipv4Address", "ipv4-address", "ipv4-address"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KebabCase(c.in), c.flag) << c.in;
    EXPECT_EQ(MethodKebabCase(c.in), c.method) << c.in;
  }
}

// Help headings of nested messages and oneof members.
TEST(UpperCamelCase, Names) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"boot_disk", "BootDisk"},
      {"postgresql_config_16", "PostgresqlConfig_16"},
      {"ipv4_address", "Ipv4Address"},
      {"a_1_2", "A_1_2"},
      {"a_12", "A_12"},
      {"trailing_", "Trailing"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(UpperCamelCase(in), want) << in;
}

TEST(FamilyOf, FollowsTheFamilyRule) {
  const pb::ServiceDescriptor* svc = pb::DescriptorPool::generated_pool()->FindServiceByName(testing::kGadgetService);
  ASSERT_NE(svc, nullptr);
  struct Case {
    std::string method;
    Family family;
    MethodMode mode;
  };
  // Create and Delete share a family, since both answer with an operation, but not a mode, which
  // for Create hangs on the name. Get and ListPlain reach the last, default answer.
  const std::vector<Case> cases = {
      {"Get", Family::kRead, MethodMode::kPlain},
      {"List", Family::kList, MethodMode::kPlain},
      {"ListAggregated", Family::kList, MethodMode::kPlain},
      {"ListByOwner", Family::kList, MethodMode::kPlain},   // marked paginated
      {"ListPlain", Family::kRead, MethodMode::kPlain},     // page fields, but neither name nor mark
      {"Create", Family::kOperation, MethodMode::kCreate},
      {"Update", Family::kUpdate, MethodMode::kUpdate},
      {"Retune", Family::kUpdate, MethodMode::kUpdate},  // marked an updater
      {"Delete", Family::kOperation, MethodMode::kPlain},
      {"Count", Family::kRead, MethodMode::kPlain},
  };
  for (const auto& c : cases) {
    const pb::MethodDescriptor* m = svc->FindMethodByName(c.method);
    ASSERT_NE(m, nullptr) << c.method;
    EXPECT_EQ(FamilyOf(*m), c.family) << c.method;
    EXPECT_EQ(ModeOf(*m), c.mode) << c.method;
  }
}

}  // namespace
}  // namespace tarvix::engine
