/*
 * Describes the PostgreSQL cluster commands as data: a table gives the full service name, the
 * command word and the help examples for each listed method. The function has no input and builds
 * a new table on every call, which Register attaches together with the backup table.
 */
#include "cli/api/tarvix/msp/postgresql/v1alpha1/tables.h"

namespace tarvix::api::msp::postgresql::v1alpha1 {

// The MLflow namespace has a function of the same name and also uses the command word "cluster".
// The two do not clash, because Register attaches them under different sub-areas and each table
// carries its own full service name.
engine::ServiceTable ClusterService() {
  engine::ServiceTable t;
  t.service = "tarvix.msp.postgresql.v1alpha1.ClusterService";
  t.use = "cluster";
  t.helpOrder = engine::HelpOrder::kMessagesThenMembers;
  // Each example is Markdown held in one string: a bold title, a fenced block and, where a method
  // has several, an empty line between them. The text starts right after the opening parenthesis
  // and ends right after the last fence, so it has no line break at either end. Line breaks and
  // indentation inside are part of the string, so reindenting the source would change it.
  t.methods = {
      {.method = "GetByName",
       .example = R"ex(**Save a PostgreSQL cluster ID by name**
```
export PG_CLUSTER_ID=$(tarvix msp postgresql v1alpha1 cluster get-by-name \
  --name <cluster_name> --format json | jq -r '.metadata.id')
```

**Get connection endpoints by cluster name**
```
tarvix msp postgresql v1alpha1 cluster get-by-name --name <cluster_name> --format json \
  | jq -r '.status.connection_endpoints.public_read_write'
tarvix msp postgresql v1alpha1 cluster get-by-name --name <cluster_name> --format json \
  | jq -r '.status.connection_endpoints.private_read_write'
```)ex"},
      {.method = "List",
       .example = R"ex(**List PostgreSQL clusters**
```
tarvix msp postgresql v1alpha1 cluster list
```

**List PostgreSQL clusters with a page size**
```
tarvix msp postgresql v1alpha1 cluster list --page-size 10
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a PostgreSQL cluster**
```
tarvix msp postgresql v1alpha1 cluster create \
  --name $CLUSTER_NAME \
  --description "My first PostgreSQL cluster" \
  --network-id $NETWORK_ID \
  --bootstrap-db-name $BOOTSTRAP_DB_NAME \
  --bootstrap-user-name $BOOTSTRAP_USER_NAME \
  --bootstrap-user-password $BOOTSTRAP_USER_PASSWORD \
  --config-version 16 \
  --config-template-disk-type network-ssd \
  --config-template-disk-size-gibibytes 96 \
  --config-template-resources-platform cpu-e2 \
  --config-template-resources-preset 2vcpu-8gb \
  --config-template-hosts-count 1 \
  --config-public-access
```

**Create a PostgreSQL cluster with backup settings**
```
tarvix msp postgresql v1alpha1 cluster create \
  --backup-backup-window-start '00:02:00' \
  --backup-retention-policy '7d' \
  <other_parameters>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a PostgreSQL cluster**
```
tarvix msp postgresql v1alpha1 cluster delete --id $CLUSTER_ID_DELETION
```)ex"},
      {.method = "Update",
       .example = R"ex(**Change a PostgreSQL cluster password**
```
tarvix msp postgresql v1alpha1 cluster update \
   --id <cluster_ID> \
   --parent-id <project_ID> \
   --bootstrap-user-password <new_password>
```

**Update PostgreSQL cluster configuration**
```
tarvix msp postgresql v1alpha1 cluster update \
  --id $PG_CLUSTER_ID \
  --config-pooler-config-pooling-mode <transaction|session> \
  --config-pooler-config-max-pool-size <pooling_size> \
  --config-public-access=<true|false> \
  --config-template-resources-preset <preset> \
  --config-template-disk-size-gibibytes <new_disk_size> \
  --config-template-hosts-count <number_of_hosts> \
  --bootstrap-user-password <password> \
  <PostgreSQL_parameters>
```)ex"},
      {.method = "Restore",
       .example = R"ex(**Restore a PostgreSQL cluster from a backup**
```
tarvix msp postgresql v1alpha1 cluster restore \
  --backup-id <backup_ID> \
  --source-cluster-id <ID_of_source_cluster> \
  --name <cluster_name> \
  --bootstrap-user-password *** \
  --network-id vpcnetwork-e*** \
  --recovery-time <yyyy-mm-dd>T<hh:mm:ss>Z
```)ex"},
  };
  // Set in this table alone; the backup and MLflow tables leave the field at its default.
  t.presenceHeadings = true;
  return t;
}

}  // namespace tarvix::api::msp::postgresql::v1alpha1
