/*
 * Attaches the four capacity v1 tables to the given area in one call; a further service needs its
 * table both declared in tables.h and listed here.
 */
#include "cli/generated/tarvix/capacity/capacity.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/capacity/v1/tables.h"

namespace tarvix::generated::capacity {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"capacity",
                               "v1",
                               {v1::CapacityAllowanceService(), v1::CapacityBlockGroupService(),
                                v1::CapacityIntervalService(), v1::ResourceAdviceService()}});
}

}  // namespace tarvix::generated::capacity
