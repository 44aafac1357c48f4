/*
 * Describes the transfer commands of storage v1 as a table that Register attaches to the storage
 * area; the entries add help examples to five methods, and others, such as List, work without an
 * entry.
 */
#include "cli/api/tarvix/storage/v1/tables.h"

namespace tarvix::api::storage::v1 {

engine::ServiceTable TransferService() {
  engine::ServiceTable t;
  t.service = "tarvix.storage.v1.TransferService";
  t.use = "transfer";
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a transfer from a file**
```
tarvix storage transfer create \
  --parent-id <project_ID> \
  --file transfer.json
```)ex"},
      {.method = "Update",
       .example = R"ex(**Update transfer source credentials**
```
tarvix storage transfer update <data_transfer_ID> \
  --source-tarvix-access-key-access-key-id <access_key> \
  --source-tarvix-access-key-secret-access-key <secret_key>
```)ex"},
      {.method = "Stop",
       .example = R"ex(**Stop a transfer**
```
tarvix storage transfer stop <data_transfer_ID>
```)ex"},
      {.method = "Resume",
       .example = R"ex(**Resume a transfer**
```
tarvix storage transfer resume <data_transfer_ID>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a transfer**
```
tarvix storage transfer delete <data_transfer_ID>
```)ex"},
  };
  // Set in both transfer tables, here and in v1alpha1; the bucket and inventory tables leave it at
  // its default.
  t.presenceHeadings = true;
  return t;
}

}  // namespace tarvix::api::storage::v1
