// The per-service tables of billing v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::billing::v1 {

engine::ServiceTable PricingPolicyService();

}  // namespace tarvix::api::billing::v1
