/*
 * Attaches the export service and the event service to the given area as audit v2.
 */
#include "cli/api/tarvix/audit/audit.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/audit/v2/tables.h"

namespace tarvix::api::audit {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"audit", "v2", {v2::AuditEventExportService(), v2::AuditEventService()}});
}

}  // namespace tarvix::api::audit
