#include "cli/api/tarvix/tunnel/v1/tables.h"

namespace tarvix::api::tunnel::v1 {

engine::ServiceTable TunnelService() {
  engine::ServiceTable t;
  t.service = "tarvix.tunnel.v1.TunnelService";
  t.use = "tunnel";
  // `tarvix tunnel get`, not `tarvix tunnel tunnel get`.
  t.intoVersion = true;
  return t;
}

}  // namespace tarvix::api::tunnel::v1
