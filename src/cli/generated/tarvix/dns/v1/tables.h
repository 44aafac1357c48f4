// The per-service tables of dns v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::dns::v1 {

engine::ServiceTable RecordService();
engine::ServiceTable ZoneService();

}  // namespace tarvix::generated::dns::v1
