/*
 * Builds the node-image-version table; with no method entries, its commands keep their generated
 * form.
 */
#include "cli/api/tarvix/mk8s/v1/tables.h"

namespace tarvix::api::mk8s::v1 {

engine::ServiceTable NodeImageVersionService() {
  engine::ServiceTable t;
  t.service = "tarvix.mk8s.v1.NodeImageVersionService";
  t.use = "node-image-version";
  return t;
}

}  // namespace tarvix::api::mk8s::v1
