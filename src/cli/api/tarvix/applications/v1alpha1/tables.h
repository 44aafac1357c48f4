// The per-service tables of applications v1alpha1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::applications::v1alpha1 {

engine::ServiceTable K8sReleaseService();
engine::ServiceTable VmAppTemplateService();

}  // namespace tarvix::api::applications::v1alpha1
