#include "cli/api/tarvix/kms/kms.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/kms/v1/tables.h"

namespace tarvix::api::kms {

void Register(command::Command& area) {
  // The v1alpha1 schema files declare no service, so that version gets no
  // group at all.
  engine::AttachVersion(area, {"kms",
                         "v1",
                         {v1::AsymmetricCryptoService(), v1::AsymmetricKeyService(), v1::SymmetricCryptoService(),
                          v1::SymmetricKeyService()}});
}

}  // namespace tarvix::api::kms
