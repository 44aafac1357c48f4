/*
 * Builds the table of the v1 subnet service, with examples for reading, listing, creating and
 * updating subnets, and returns it by value.
 */
#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable SubnetService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.SubnetService";
  t.use = "subnet";
  // Some examples rest on details that are easy to lose. Saving an ID from List takes items[0],
  // the first subnet listed. The private subnet is made by switching off the network's public
  // pools. The public one asks for three /32 blocks, one address each, by size alone. An empty
  // --route-table-id is a real value, which takes the custom routing table off the subnet.
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get a subnet**
```
tarvix vpc subnet get --id <subnet_ID>
```)ex"},
      {.method = "GetByName",
       .example = R"ex(**Get a subnet by name**
```
tarvix vpc subnet get-by-name --name <subnet_name>
```)ex"},
      {.method = "List",
       .example = R"ex(**List subnets**
```
tarvix vpc subnet list
```

**Save a subnet ID**
```
SUBNET_ID=$(tarvix vpc subnet list \
  --format json \
  | jq -r ".items[0].metadata.id")
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a subnet**
```
tarvix vpc subnet create --name gateway-subnet --network-id <network_ID>
```

**Create a private subnet**
```
PRIVATE_SUBNET_ID=$(tarvix vpc subnet create \
  --name <private_subnet> \
  --network-id <network_ID> \
  --ipv4-public-pools-use-network-pools=False \
  --format json | jq -r ".metadata.id")
```

**Create a subnet with defined public IP addresses**
```
tarvix vpc subnet create \
  --name <subnet_name> \
  --network-id <network_ID> \
  --ipv4-public-pools-use-network-pools=false \
  --ipv4-public-pools-pools '[{
    "cidrs": [
      {"cidr": "/32"},
      {"cidr": "/32"},
      {"cidr": "/32"}
    ]
  }]'
```)ex"},
      {.method = "Update",
       .example = R"ex(**Assign a routing table to a subnet**
```
tarvix vpc subnet update <subnet_ID> \
  --route-table-id <routing_table_ID>
```

**Remove a custom routing table from a subnet**
```
tarvix vpc subnet update <subnet_ID> \
  --route-table-id ""
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vpc::v1
