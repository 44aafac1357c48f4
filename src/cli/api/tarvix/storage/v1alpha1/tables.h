// The per-service table of storage v1alpha1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::storage::v1alpha1 {

engine::ServiceTable TransferService();

}  // namespace tarvix::api::storage::v1alpha1
