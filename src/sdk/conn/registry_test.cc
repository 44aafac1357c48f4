#include "sdk/conn/registry.h"

#include <gtest/gtest.h>

namespace tarvix::conn {
namespace {

// Names of this test's own package, so that other tests' registrations
// play no part.
constexpr APIServiceNameEntry kTable[] = {
    {"tarvix.registrytest.v1.AService", "a.area"},
    {"tarvix.registrytest.v1.BService", "b.area"},
    {"tarvix.registrytest.v1.CService", "c.area"},
};

TEST(RegistryTest, ConstantTablesAndSingleNames) {
  RegisterAPIServiceNames(kTable);
  RegisterAPIServiceNames(kTable);  // again: nothing changes
  RegisterAPIServiceName("tarvix.registrytest.v1.CService", "named.one.by.one");
  struct Case {
    std::string id;
    std::string want;  // "<none>": not registered
  };
  const std::vector<Case> cases = {
      {"tarvix.registrytest.v1.AService", "a.area"},
      {"tarvix.registrytest.v1.BService", "b.area"},
      {"tarvix.registrytest.v1.CService", "named.one.by.one"},
      {"tarvix.registrytest.v1.DService", "<none>"},
      {"tarvix.registrytest.v1", "<none>"},
      {"tarvix.registrytest.v1.AServiceX", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(APIServiceName(c.id).value_or("<none>"), c.want) << c.id;
}

}  // namespace
}  // namespace tarvix::conn
