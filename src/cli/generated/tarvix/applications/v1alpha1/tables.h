// The per-service tables of applications v1alpha1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::applications::v1alpha1 {

engine::ServiceTable K8sReleaseService();
engine::ServiceTable VmAppTemplateService();

}  // namespace tarvix::generated::applications::v1alpha1
