// The per-service tables of capacity v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::capacity::v1 {

engine::ServiceTable CapacityAllowanceService();
engine::ServiceTable CapacityBlockGroupService();
engine::ServiceTable CapacityIntervalService();
engine::ServiceTable ResourceAdviceService();

}  // namespace tarvix::generated::capacity::v1
