/*
 * Builds the table of the v1 allocation service, with examples for List and Create, and returns it
 * by value.
 */
#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable AllocationService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.AllocationService";
  t.use = "allocation";
  t.methods = {
      {.method = "List",
       .example = R"ex(**Find an allocation by external IP**
```
tarvix vpc allocation list --format json \
  | jq -r --arg ip "<external_IP>" '.items[]
  | select(.status.details.allocated_cidr == ($ip + "/32")
    and .metadata.labels["tarvix.cloud/managed-by"] == "mk8s")
  | .metadata.id'
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a public IP allocation**
```
tarvix vpc allocation create \
  --ipv4-public-subnet-id <subnet_ID> \
  --name <allocation_name>
```

**Create a private IP allocation**
```
tarvix vpc allocation create \
  --name private_allocation \
  --ipv4-private-subnet-id <subnet_ID> \
  --ipv4-private-cidr <IP_address>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vpc::v1
