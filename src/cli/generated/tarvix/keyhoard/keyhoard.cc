/*
 * Attaches the payload, secret and secret-version tables to the keyhoard area in one call, as its
 * version v1.
 */
#include "cli/generated/tarvix/keyhoard/keyhoard.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/keyhoard/v1/tables.h"

namespace tarvix::generated::keyhoard {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"keyhoard", "v1", {v1::PayloadService(), v1::SecretService(), v1::SecretVersionService()}});
}

}  // namespace tarvix::generated::keyhoard
