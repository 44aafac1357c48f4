#include "cli/generated/tarvix/ai/v1/tables.h"

namespace tarvix::generated::ai::v1 {

engine::ServiceTable WorkbayService() {
  engine::ServiceTable t;
  t.service = "tarvix.ai.v1.WorkbayService";
  t.use = "workbay";
  // The Workbay's get prints a readable report; it is written by hand too.
  t.methods = WithoutListAndCreate({{.method = "Get", .skip = true}});
  return t;
}

}  // namespace tarvix::generated::ai::v1
