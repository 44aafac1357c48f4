/*
 * Fills the tunnel command area by handing its single v1 service table to the engine's
 * AttachVersion.
 */
#include "cli/generated/tarvix/tunnel/tunnel.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/tunnel/v1/tables.h"

namespace tarvix::generated::tunnel {

void Register(command::Command& area) { engine::AttachVersion(area, {"tunnel", "v1", {v1::TunnelService()}}); }

}  // namespace tarvix::generated::tunnel
