/*
 * Describes the workbay command group, taking its method entries from WithoutListAndCreate with an
 * empty list.
 */
#include "cli/generated/tarvix/ai/v1/tables.h"

namespace tarvix::generated::ai::v1 {

engine::ServiceTable WorkbayService() {
  engine::ServiceTable t;
  t.service = "tarvix.ai.v1.WorkbayService";
  t.use = "workbay";
  t.methods = WithoutListAndCreate({});
  return t;
}

}  // namespace tarvix::generated::ai::v1
