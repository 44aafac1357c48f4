#include "cli/api/tarvix/dns/v1/tables.h"

namespace tarvix::api::dns::v1 {

engine::ServiceTable RecordService() {
  engine::ServiceTable t;
  t.service = "tarvix.dns.v1.RecordService";
  t.use = "record";
  // A record's parent is a zone, which fixes its region: the region fields
  // come from an input document only (edit-by-name follows GetByName).
  t.methods = {
      {.method = "GetByName", .suppressedFlags = {"region"}},
      {.method = "Create", .suppressedFlags = {"region"}},
  };
  return t;
}

}  // namespace tarvix::api::dns::v1
