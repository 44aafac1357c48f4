/*
 * Ties the resource-advice command word to its capacity v1 service, without per-method entries.
 */
#include "cli/generated/tarvix/capacity/v1/tables.h"

namespace tarvix::generated::capacity::v1 {

engine::ServiceTable ResourceAdviceService() {
  engine::ServiceTable t;
  t.service = "tarvix.capacity.v1.ResourceAdviceService";
  t.use = "resource-advice";
  return t;
}

}  // namespace tarvix::generated::capacity::v1
