/*
 * Builds the three keyhoard v1 service tables and attaches them to the given command area as one
 * version.
 */
#include "cli/api/tarvix/keyhoard/keyhoard.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/keyhoard/v1/tables.h"

namespace tarvix::api::keyhoard {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"keyhoard", "v1", {v1::PayloadService(), v1::SecretService(), v1::SecretVersionService()}});
}

}  // namespace tarvix::api::keyhoard
