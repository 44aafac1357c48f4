/*
 * Builds the table of the v1 network service, whose examples show reading, listing and creating
 * networks and saving their IDs in shell variables for later commands.
 */
#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable NetworkService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.NetworkService";
  t.use = "network";
  // The examples that save an ID depend on two options together: --format json gives jq something
  // to parse, and jq -r prints the ID without quotes. In the Create example the network comes
  // first, because the subnet command uses $NETWORK_ID.
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get a network**
```
tarvix vpc network get --id <network_ID>
```

**Save a private address pool ID**
```
export PRIVATE_POOL_ID=$(tarvix vpc network get \
  --id $NETWORK_ID --format json \
  | jq -r ".spec.ipv4_private_pools.pools[0].id")
```)ex"},
      {.method = "GetByName",
       .example = R"ex(**Get a network by name**
```
tarvix vpc network get-by-name --name <network_name>
```

**Save a network ID by name**
```
export NETWORK_ID=$(tarvix vpc network get-by-name \
  --name <network_name> --format json \
  | jq -r ".metadata.id")
```)ex"},
      {.method = "List",
       .example = R"ex(**List networks**
```
tarvix vpc network list
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a network and a subnet**
```
export NETWORK_ID=$(tarvix vpc network create \
  --name <network_name> --format json \
  | jq -r ".metadata.id")
export SUBNET_ID=$(tarvix vpc subnet create \
  --name <subnet_name> \
  --network-id $NETWORK_ID --format json \
  | jq -r ".metadata.id")
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vpc::v1
