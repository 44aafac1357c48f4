/*
 * Hangs the v1 record and zone service tables under the area command passed in.
 */
#include "cli/api/tarvix/dns/dns.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/dns/v1/tables.h"

namespace tarvix::api::dns {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"dns", "v1", {v1::RecordService(), v1::ZoneService()}});
}

}  // namespace tarvix::api::dns
