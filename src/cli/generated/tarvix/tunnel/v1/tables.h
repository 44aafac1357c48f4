// The per-service table of tunnel v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::tunnel::v1 {

engine::ServiceTable TunnelService();

}  // namespace tarvix::generated::tunnel::v1
