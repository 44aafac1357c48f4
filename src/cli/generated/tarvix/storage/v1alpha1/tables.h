// The per-service table of storage v1alpha1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::storage::v1alpha1 {

engine::ServiceTable TransferService();

}  // namespace tarvix::generated::storage::v1alpha1
