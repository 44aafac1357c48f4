/*
 * Builds the table of the v1 route table service. Create needs the network the table belongs to,
 * while Delete takes the table's ID as a plain argument.
 */
#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable RouteTableService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.RouteTableService";
  t.use = "route-table";
  t.methods = {
      {.method = "Create",
       .example = R"ex(**Create a routing table**
```
tarvix vpc route-table create \
  --name <name> \
  --network-id <network_ID>
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a routing table**
```
tarvix vpc route-table delete <routing_table_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vpc::v1
