// The per-service tables of dns v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::dns::v1 {

engine::ServiceTable RecordService();
engine::ServiceTable ZoneService();

}  // namespace tarvix::api::dns::v1
