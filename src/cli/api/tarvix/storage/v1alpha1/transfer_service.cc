#include "cli/api/tarvix/storage/v1alpha1/tables.h"

namespace tarvix::api::storage::v1alpha1 {

engine::ServiceTable TransferService() {
  engine::ServiceTable t;
  t.service = "tarvix.storage.v1alpha1.TransferService";
  t.use = "transfer";
  // The region is given in an input document only.
  t.methods = {
      {.method = "GetByName", .suppressedFlags = {"region"}},
      {.method = "Create", .suppressedFlags = {"region"}},
  };
  t.presenceHeadings = true;
  return t;
}

}  // namespace tarvix::api::storage::v1alpha1
