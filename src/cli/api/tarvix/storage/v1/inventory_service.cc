#include "cli/api/tarvix/storage/v1/tables.h"

namespace tarvix::api::storage::v1 {

engine::ServiceTable InventoryService() {
  engine::ServiceTable t;
  t.service = "tarvix.storage.v1.InventoryService";
  t.use = "inventory";
  t.enumListsAsOne = true;
  // The region is given in an input document only.
  t.methods = {
      {.method = "GetByName", .suppressedFlags = {"region"}},
      {.method = "Create", .suppressedFlags = {"region"}},
  };
  return t;
}

}  // namespace tarvix::api::storage::v1
