// The per-service tables of billing v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::billing::v1 {

engine::ServiceTable PricingPolicyService();

}  // namespace tarvix::generated::billing::v1
