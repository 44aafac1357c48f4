/*
 * Each function returns a new table that pairs a full service name with its command group's word.
 * Only the secret-version table adds a method entry, to suppress the region flag on Create.
 */
#include "cli/api/tarvix/keyhoard/v1/tables.h"

namespace tarvix::api::keyhoard::v1 {

engine::ServiceTable PayloadService() {
  engine::ServiceTable t;
  t.service = "tarvix.keyhoard.v1.PayloadService";
  t.use = "payload";
  return t;
}

engine::ServiceTable SecretService() {
  engine::ServiceTable t;
  t.service = "tarvix.keyhoard.v1.SecretService";
  t.use = "secret";
  return t;
}

engine::ServiceTable SecretVersionService() {
  engine::ServiceTable t;
  t.service = "tarvix.keyhoard.v1.SecretVersionService";
  t.use = "secret-version";
  // A version's metadata carries no region of its own.
  t.methods = {{.method = "Create", .suppressedFlags = {"region"}}};
  return t;
}

}  // namespace tarvix::api::keyhoard::v1
