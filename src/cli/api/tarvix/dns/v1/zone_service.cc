/*
 * Builds the zone service's table, leaving the per-method settings at their defaults.
 */
#include "cli/api/tarvix/dns/v1/tables.h"

namespace tarvix::api::dns::v1 {

engine::ServiceTable ZoneService() {
  engine::ServiceTable t;
  t.service = "tarvix.dns.v1.ZoneService";
  t.use = "zone";
  return t;
}

}  // namespace tarvix::api::dns::v1
