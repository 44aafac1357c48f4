// The per-service tables of logging v1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::logging::v1 {

engine::ServiceTable LogExportService();
engine::ServiceTable StreamService();

}  // namespace tarvix::generated::logging::v1
