#include "cli/api/tarvix/logging/v1/tables.h"

namespace tarvix::api::logging::v1 {

engine::ServiceTable StreamService() {
  engine::ServiceTable t;
  t.service = "tarvix.logging.v1.StreamService";
  t.use = "stream";
  // The region of a stream and of a by-name lookup comes from an input
  // document only.
  t.methods = {
      {.method = "GetByName", .suppressedFlags = {"region"}},
      {.method = "Create", .suppressedFlags = {"region"}},
  };
  return t;
}

}  // namespace tarvix::api::logging::v1
