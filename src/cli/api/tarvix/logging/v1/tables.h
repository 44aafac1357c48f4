// The per-service tables of logging v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::logging::v1 {

engine::ServiceTable LogExportService();
engine::ServiceTable StreamService();

}  // namespace tarvix::api::logging::v1
