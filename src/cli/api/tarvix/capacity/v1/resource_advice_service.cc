/*
 * Ties the command word resource-advice to its service; the table sets no examples and no
 * suppressed flags.
 */
#include "cli/api/tarvix/capacity/v1/tables.h"

namespace tarvix::api::capacity::v1 {

engine::ServiceTable ResourceAdviceService() {
  engine::ServiceTable t;
  t.service = "tarvix.capacity.v1.ResourceAdviceService";
  t.use = "resource-advice";
  return t;
}

}  // namespace tarvix::api::capacity::v1
