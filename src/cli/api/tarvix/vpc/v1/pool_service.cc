/*
 * Builds the table of the v1 address pool service. Its Update example reads the pool, appends one
 * block to the existing list, keeps metadata and spec, and pipes the result back.
 */
#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable PoolService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.PoolService";
  t.use = "pool";
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get an address pool**
```
tarvix vpc pool get --id <pool_ID>
```)ex"},
      {.method = "Update",
       .example = R"ex(**Add a custom CIDR to an address pool**
```
echo $(tarvix vpc pool get --id $PRIVATE_POOL_ID --format json | \
  jq '.spec.cidrs += [{"cidr":$ENV.CUSTOM_SUBNET_CIDR}] |
  {metadata: .metadata, spec: .spec}') | \
  tarvix vpc pool update -
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::vpc::v1
