// The per-service tables of audit v2.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::audit::v2 {

engine::ServiceTable AuditEventExportService();
engine::ServiceTable AuditEventService();

}  // namespace tarvix::generated::audit::v2
