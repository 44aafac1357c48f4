/*
 * Describes the MLflow cluster commands as data: it fills a table with the full service name, the
 * command word and help examples keyed by method name, and returns it by value for Register to
 * attach under "msp mlflow".
 */
#include "cli/api/tarvix/msp/mlflow/v1alpha1/tables.h"

namespace tarvix::api::msp::mlflow::v1alpha1 {

engine::ServiceTable ClusterService() {
  engine::ServiceTable t;
  t.service = "tarvix.msp.mlflow.v1alpha1.ClusterService";
  t.use = "cluster";
  t.helpOrder = engine::HelpOrder::kMessagesThenMembers;
  // The raw strings need the "ex" delimiter: the tracking URL example contains a parenthesis
  // followed by a quote, which would end a plain raw string early. Shell variables and the
  // backslashes at line ends stay in the text as written, so the user can paste a command as it
  // stands.
  t.methods = {
      {.method = "GetByName",
       .example = R"ex(**Print an MLflow tracking endpoint by cluster name**
```
tarvix msp mlflow v1alpha1 cluster get-by-name \
  --name mlflow-test-cluster \
  --format json | jq -r ".status.tracking_endpoint"
```

**Set the MLflow tracking URL by cluster name**
```
export MLFLOW_TRACKING_URI="https://$(tarvix msp mlflow v1alpha1 cluster get-by-name \
  --name mlflow-test-cluster \
  --format json | jq -r ".status.tracking_endpoint")"
```)ex"},
      {.method = "List",
       .example = R"ex(**List MLflow clusters**
```
tarvix msp mlflow v1alpha1 cluster list
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create an MLflow cluster with configuration options**
```
tarvix msp mlflow v1alpha1 cluster create \
  --name <cluster_name> \
  --description "<cluster_description>" \
  --network-id $NETWORK_ID \
  --size medium \
  --public-access=<true|false> \
  --admin-username <username> \
  --admin-password $PASSWORD \
  --service-account-id $SA_ID \
  --storage-bucket-name <bucket_name>
```

**Create an MLflow cluster for a quickstart**
```
tarvix msp mlflow v1alpha1 cluster create \
  --name mlflow-test-cluster \
  --service-account-id $SA_ID \
  --network-id $NETWORK_ID \
  --admin-username admin \
  --admin-password $PASSWORD \
  --public-access=true
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete an MLflow cluster**
```
tarvix msp mlflow v1alpha1 cluster delete <cluster_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::msp::mlflow::v1alpha1
