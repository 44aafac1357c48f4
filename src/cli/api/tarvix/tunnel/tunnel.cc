/*
 * Hands tunnel's v1 service table to the engine for attachment to the caller's command.
 */
#include "cli/api/tarvix/tunnel/tunnel.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/tunnel/v1/tables.h"

namespace tarvix::api::tunnel {

// Each call builds the table afresh.
void Register(command::Command& area) { engine::AttachVersion(area, {"tunnel", "v1", {v1::TunnelService()}}); }

}  // namespace tarvix::api::tunnel
