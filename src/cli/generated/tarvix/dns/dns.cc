/*
 * Attaches the record and zone service tables to the DNS area as its version v1.
 */
#include "cli/generated/tarvix/dns/dns.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/dns/v1/tables.h"

namespace tarvix::generated::dns {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"dns", "v1", {v1::RecordService(), v1::ZoneService()}});
}

}  // namespace tarvix::generated::dns
