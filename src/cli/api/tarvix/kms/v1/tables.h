// The per-service tables of kms v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::kms::v1 {

engine::ServiceTable AsymmetricCryptoService();
engine::ServiceTable AsymmetricKeyService();
engine::ServiceTable SymmetricCryptoService();
engine::ServiceTable SymmetricKeyService();

}  // namespace tarvix::api::kms::v1
