// The compute v2 services of the SDK: the maintenance accessor hands out a
// fresh client over the same SDK, without I/O.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/iface/iface.h"

namespace tarvix::services::compute::v2 {

class MaintenanceService;

class Services {
 public:
  explicit Services(std::shared_ptr<iface::SDK> sdk) : sdk_(std::move(sdk)) {}

  std::shared_ptr<MaintenanceService> Maintenance() const;

 private:
  std::shared_ptr<iface::SDK> sdk_;
};

// The full names of the compute v2 services.
const std::vector<std::string>& ServiceIDs();

// Adds every compute v2 service to the address registry under the address
// name its schema gives it; called once at start-up.
void RegisterServiceNames();

}  // namespace tarvix::services::compute::v2
