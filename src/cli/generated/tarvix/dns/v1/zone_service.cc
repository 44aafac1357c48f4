/*
 * Ties the command word zone to its schema service, with no per-method settings.
 */
#include "cli/generated/tarvix/dns/v1/tables.h"

namespace tarvix::generated::dns::v1 {

engine::ServiceTable ZoneService() {
  engine::ServiceTable t;
  t.service = "tarvix.dns.v1.ZoneService";
  t.use = "zone";
  return t;
}

}  // namespace tarvix::generated::dns::v1
