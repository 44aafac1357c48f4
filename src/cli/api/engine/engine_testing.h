// Test helpers of the engine: the test area's service table and a command
// tree around it that runs in process against the fake cloud.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/io/io.h"
#include "cli/command/command.h"
#include "cli/api/engine/service_table.h"

namespace tarvix::engine::testing {

inline constexpr const char* kGadgetService = "tarvix.enginetest.v1.GadgetService";

inline std::shared_ptr<const ServiceTable> GadgetTable() {
  auto t = std::make_shared<ServiceTable>();
  t->service = kGadgetService;
  t->use = "gadget";
  MethodEntry count;
  count.method = "Count";
  count.example = "tarvix gadget count";
  t->methods.push_back(count);
  return t;
}

inline constexpr const char* kGadgetLinkService = "tarvix.enginetest.v1.GadgetLinkService";

inline std::shared_ptr<const ServiceTable> GadgetLinkTable() {
  auto t = std::make_shared<ServiceTable>();
  t->service = kGadgetLinkService;
  t->use = "gadget-link";
  return t;
}

inline constexpr const char* kSafeService = "tarvix.enginetest.v1.SafeService";

inline std::shared_ptr<const ServiceTable> SafeTable() {
  auto t = std::make_shared<ServiceTable>();
  t->service = kSafeService;
  t->use = "safe";
  return t;
}

}  // namespace tarvix::engine::testing
