/*
 * Adds the capacity v1 services to the area it is given, as one version entry; the four tables are
 * built afresh by value on each call.
 */
#include "cli/api/tarvix/capacity/capacity.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/capacity/v1/tables.h"

namespace tarvix::api::capacity {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"capacity",
                               "v1",
                               {v1::CapacityAllowanceService(), v1::CapacityBlockGroupService(),
                                v1::CapacityIntervalService(), v1::ResourceAdviceService()}});
}

}  // namespace tarvix::api::capacity
