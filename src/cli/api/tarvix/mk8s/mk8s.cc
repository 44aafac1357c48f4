#include "cli/api/tarvix/mk8s/mk8s.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/mk8s/v1/tables.h"
#include "cli/api/tarvix/mk8s/v1alpha1/tables.h"

namespace tarvix::api::mk8s {

void Register(command::Command& area) {
  // v1 first: a later version group of the area attaches after it.
  engine::AttachVersion(area, {"mk8s", "v1", {v1::ClusterService(), v1::NodeGroupService(), v1::NodeImageVersionService()}});
  // The deprecated v1alpha1 services: each group warns before its commands.
  engine::AttachVersion(area, {"mk8s", "v1alpha1", {v1alpha1::ClusterService(), v1alpha1::NodeGroupService()}});
}

}  // namespace tarvix::api::mk8s
