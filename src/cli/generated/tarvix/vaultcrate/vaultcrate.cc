/*
 * Attaches vaultcrate v1 to the given command area, building its payload, secret and
 * secret-version tables in that order for AttachVersion.
 */
#include "cli/generated/tarvix/vaultcrate/vaultcrate.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/vaultcrate/v1/tables.h"

namespace tarvix::generated::vaultcrate {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"vaultcrate", "v1", {v1::PayloadService(), v1::SecretService(), v1::SecretVersionService()}});
}

}  // namespace tarvix::generated::vaultcrate
