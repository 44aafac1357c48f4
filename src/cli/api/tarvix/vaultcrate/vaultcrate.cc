/*
 * Attaches the payload, secret and secret-version tables to the given area command as version v1
 * of vaultcrate.
 */
#include "cli/api/tarvix/vaultcrate/vaultcrate.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/vaultcrate/v1/tables.h"

namespace tarvix::api::vaultcrate {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"vaultcrate", "v1", {v1::PayloadService(), v1::SecretService(), v1::SecretVersionService()}});
}

}  // namespace tarvix::api::vaultcrate
