// The deprecated managed Kubernetes v1alpha1 services of the SDK: one
// accessor per service, each handing out a fresh client over the same SDK,
// without I/O.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/iface/iface.h"

namespace tarvix::services::mk8s::v1alpha1 {

class ClusterService;
class NodeGroupService;

class Services {
 public:
  explicit Services(std::shared_ptr<iface::SDK> sdk) : sdk_(std::move(sdk)) {}

  std::shared_ptr<ClusterService> Cluster() const;
  std::shared_ptr<NodeGroupService> NodeGroup() const;

 private:
  std::shared_ptr<iface::SDK> sdk_;
};

// The full names of the v1alpha1 services, in the schema's file order.
const std::vector<std::string>& ServiceIDs();

// Adds both services to the address registry under the address name their
// schema gives them; called once at start-up.
void RegisterServiceNames();

}  // namespace tarvix::services::mk8s::v1alpha1
