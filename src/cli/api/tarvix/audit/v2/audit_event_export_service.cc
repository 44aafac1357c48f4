/*
 * Builds the table of the audit event export service: its full service name, the command group it
 * appears under, the help order and worked examples for four of its methods. The examples are
 * Markdown text, with a bold title and a fenced shell command for each use. They spell out flag
 * names by hand, so a renamed flag has to be changed here too.
 */
#include "cli/api/tarvix/audit/v2/tables.h"

namespace tarvix::api::audit::v2 {

engine::ServiceTable AuditEventExportService() {
  engine::ServiceTable t;
  t.service = "tarvix.audit.v2.AuditEventExportService";
  t.use = "audit-event-export";
  t.helpOrder = engine::HelpOrder::kMessagesThenMembers;
  // Each entry names its method as the service does, "Start", while the example shows the command
  // word, start. Fields not named in an entry keep their defaults. The texts are raw strings that
  // end only at the closing )ex", so quotes, $(...) and the backslashes at line ends reach the
  // help as written; in an ordinary string a backslash before a line break would join the lines.
  t.methods = {
      {.method = "Start", .example = R"ex(**Start an export**
```
tarvix audit v2 audit-event-export start \
   --parent-id <tenant_ID> \
   --params-from <time_in_ISO_8601> \
   --params-to <time_in_ISO_8601> \
   --region <region_ID> \
   --tarvix-object-storage-bucket-by-id-id <bucket_ID> \
   --params-event-type <control_plane|data_plane> \
   --tarvix-object-storage-object-prefix <prefix> \
   --params-filter "<filter_expression>"
```

**Start an export filtered by resource ID**
```
tarvix audit v2 audit-event-export start \
   --parent-id <tenant_ID> \
   --params-from <time_in_ISO_8601> --params-to <time_in_ISO_8601> \
   --params-event-type <control_plane|data_plane> \
   --tarvix-object-storage-bucket-by-id-id <bucket_ID> \
   --tarvix-object-storage-object-prefix <prefix> \
   --params-filter "resource.metadata.id='computeinstance-***'" \
   --region <region_ID>
```

**Start an export with combined filters**
```
tarvix audit v2 audit-event-export start \
   --parent-id <tenant_ID> \
   --params-from 2025-04-01T00:00:00Z --params-to 2025-04-06T00:00:00Z \
   --params-event-type <control_plane|data_plane> \
   --tarvix-object-storage-bucket-by-id-id <bucket_ID> \
   --tarvix-object-storage-object-prefix <prefix> \
   --params-filter "authentication.subject.tenant_user_id='<tenant_user_ID>' \
      AND action='DELETE' \
      AND resource.metadata.type='computeinstance'" \
   --region <region_ID>
```)ex"},
      {.method = "Cancel", .example = R"ex(**Cancel an export**
```
tarvix audit v2 audit-event-export cancel --id <export_ID>
```)ex"},
      {.method = "Get", .example = R"ex(**Get an export**
```
tarvix audit v2 audit-event-export get --id <export_ID>
```)ex"},
      {.method = "List", .example = R"ex(**List exports**
```
tarvix audit v2 audit-event-export list --parent-id <tenant_ID> --region <region_ID>
```

**Save an export ID**
```
export EXPORT_ID=$(tarvix audit v2 audit-event-export list \
   --parent-id <tenant_ID> \
   --region <region_ID> \
   --format json | jq -r '.items[0].metadata.id')
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::audit::v2
