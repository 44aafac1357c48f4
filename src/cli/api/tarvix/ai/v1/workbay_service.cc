/*
 * Builds the workbay table, whose only entries are the skipped List and Create.
 */
#include "cli/api/tarvix/ai/v1/tables.h"

namespace tarvix::api::ai::v1 {

engine::ServiceTable WorkbayService() {
  engine::ServiceTable t;
  t.service = "tarvix.ai.v1.WorkbayService";
  t.use = "workbay";
  t.methods = WithoutListAndCreate({});
  return t;
}

}  // namespace tarvix::api::ai::v1
