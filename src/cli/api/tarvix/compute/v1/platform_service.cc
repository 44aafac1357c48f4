/*
 * Describes the platform commands and adds one example, for List, which shows the parent project
 * passed explicitly.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable PlatformService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.PlatformService";
  t.use = "platform";
  t.methods = {
      {.method = "List",
       .example = R"ex(**List platforms**
```
tarvix compute platform list --parent-id <project_ID>
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::compute::v1
