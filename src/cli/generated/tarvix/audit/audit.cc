/*
 * Attaches the audit event and event export tables to the given area as version v2.
 */
#include "cli/generated/tarvix/audit/audit.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/audit/v2/tables.h"

namespace tarvix::generated::audit {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"audit", "v2", {v2::AuditEventExportService(), v2::AuditEventService()}});
}

}  // namespace tarvix::generated::audit
