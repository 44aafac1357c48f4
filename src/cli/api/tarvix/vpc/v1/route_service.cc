/*
 * Builds the table of the v1 route service, with examples for listing, creating and deleting
 * routes.
 */
#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable RouteService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.RouteService";
  t.use = "route";
  t.methods = {
      {.method = "List",
       .example = R"ex(**List default routing table routes**
```
tarvix vpc route list --parent-id <default_routing_table_ID>
```)ex"},
      // A route's parent is its route table, under which the metadata's
      // region does not apply.
      {.method = "Create",
       .example = R"ex(**Create a default route to an egress gateway**
```
tarvix vpc route create \
  --name <route_name> \
  --parent-id <routing_table_ID> \
  --destination-cidr "0.0.0.0/0" \
  --next-hop-default-egress-gateway=true
```

**Create a route to an allocation**
```
tarvix vpc route create \
  --name <route_name> \
  --parent-id <routing_table_ID> \
  --destination-cidr <destination_CIDR_block> \
  --next-hop-allocation-id <allocation_ID>
```)ex",
       .suppressedFlags = {"region"}},
      {.method = "Delete",
       .example = R"ex(**Delete a route**
```
tarvix vpc route delete <route_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vpc::v1
