// The per-service tables of vaultcrate v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::vaultcrate::v1 {

engine::ServiceTable PayloadService();
engine::ServiceTable SecretService();
engine::ServiceTable SecretVersionService();

}  // namespace tarvix::api::vaultcrate::v1
