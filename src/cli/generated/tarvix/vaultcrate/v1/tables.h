// The per-service tables of vaultcrate v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::vaultcrate::v1 {

engine::ServiceTable PayloadService();
engine::ServiceTable SecretService();
engine::ServiceTable SecretVersionService();

}  // namespace tarvix::generated::vaultcrate::v1
