// The per-service table of tunnel v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::tunnel::v1 {

engine::ServiceTable TunnelService();

}  // namespace tarvix::api::tunnel::v1
