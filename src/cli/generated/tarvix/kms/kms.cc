#include "cli/generated/tarvix/kms/kms.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/kms/v1/tables.h"

namespace tarvix::generated::kms {

void Register(command::Command& area) {
  // The v1alpha1 schema files declare no service, so that version gets no
  // group at all.
  engine::AttachVersion(area, {"kms",
                         "v1",
                         {v1::AsymmetricCryptoService(), v1::AsymmetricKeyService(), v1::SymmetricCryptoService(),
                          v1::SymmetricKeyService()}});
}

}  // namespace tarvix::generated::kms
