// The per-service tables of storage v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::storage::v1 {

engine::ServiceTable BucketService();
engine::ServiceTable InventoryService();
engine::ServiceTable TransferService();

}  // namespace tarvix::generated::storage::v1
