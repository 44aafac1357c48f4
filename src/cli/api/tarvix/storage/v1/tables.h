// The per-service tables of storage v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::storage::v1 {

engine::ServiceTable BucketService();
engine::ServiceTable InventoryService();
engine::ServiceTable TransferService();

}  // namespace tarvix::api::storage::v1
