// The per-service tables of audit v2.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::audit::v2 {

engine::ServiceTable AuditEventExportService();
engine::ServiceTable AuditEventService();

}  // namespace tarvix::api::audit::v2
