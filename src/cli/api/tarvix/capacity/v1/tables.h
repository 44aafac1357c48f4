// The per-service tables of capacity v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::capacity::v1 {

engine::ServiceTable CapacityAllowanceService();
engine::ServiceTable CapacityBlockGroupService();
engine::ServiceTable CapacityIntervalService();
engine::ServiceTable ResourceAdviceService();

}  // namespace tarvix::api::capacity::v1
