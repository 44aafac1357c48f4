/*
 * Describes the PostgreSQL backup commands as a table of help examples keyed by method name, which
 * Register attaches next to the cluster table of the same version.
 */
#include "cli/api/tarvix/msp/postgresql/v1alpha1/tables.h"

namespace tarvix::api::msp::postgresql::v1alpha1 {

engine::ServiceTable BackupService() {
  engine::ServiceTable t;
  t.service = "tarvix.msp.postgresql.v1alpha1.BackupService";
  t.use = "backup";
  t.helpOrder = engine::HelpOrder::kMessagesThenMembers;
  // Methods carry their service spelling, while the examples show the command spelling:
  // ListByCluster is typed as list-by-cluster. The two have to be kept in step by hand.
  t.methods = {
      {.method = "List",
       .example = R"ex(**List PostgreSQL backups**
```
tarvix msp postgresql v1alpha1 backup list
```)ex"},
      {.method = "ListByCluster",
       .example = R"ex(**List backups for a PostgreSQL cluster**
```
tarvix msp postgresql v1alpha1 backup list-by-cluster \
  --cluster-id <cluster_ID>
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a PostgreSQL backup**
```
tarvix msp postgresql v1alpha1 backup create --cluster-id <cluster_ID>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a PostgreSQL backup**
```
tarvix msp postgresql v1alpha1 backup delete \
  --cluster-id <cluster_ID> --backup-id <backup_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::msp::postgresql::v1alpha1
