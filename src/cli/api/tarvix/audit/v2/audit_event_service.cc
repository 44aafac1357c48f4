/*
 * Builds the table of the audit event service, which binds it to the audit-event group and gives
 * its List method three worked examples.
 */
#include "cli/api/tarvix/audit/v2/tables.h"

namespace tarvix::api::audit::v2 {

engine::ServiceTable AuditEventService() {
  engine::ServiceTable t;
  t.service = "tarvix.audit.v2.AuditEventService";
  t.use = "audit-event";
  t.helpOrder = engine::HelpOrder::kMessagesThenMembers;
  // The raw string keeps the backslash at each line end and the nested quotes of the filters, so
  // the shell commands show as they are to be typed. Lines inside it must not be indented to match
  // the code.
  t.methods = {
      {.method = "List", .example = R"ex(**List events within a time range**
```
tarvix audit v2 audit-event list \
   --parent-id <tenant_ID> \
   --start <time_in_ISO_8601> \
   --end <time_in_ISO_8601> \
   --region <region_ID>
```

**List events filtered by resource ID**
```
tarvix audit v2 audit-event list \
   --parent-id <tenant_ID> \
   --start <time_in_ISO_8601> --end <time_in_ISO_8601> \
   --filter "resource.metadata.id='computeinstance-***'" \
   --region <region_ID>
```

**List events with combined filters**
```
tarvix audit v2 audit-event list \
   --parent-id <tenant_ID> \
   --start <time_in_ISO_8601> --end <time_in_ISO_8601> \
   --filter "authentication.subject.tenant_user_id='jane.doe@example.com' \
      AND action='DELETE' \
      AND resource.metadata.type='computeinstance'" \
   --region <region_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::audit::v2
