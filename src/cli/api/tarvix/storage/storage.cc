#include "cli/api/tarvix/storage/storage.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/storage/v1/tables.h"
#include "cli/api/tarvix/storage/v1alpha1/tables.h"

namespace tarvix::api::storage {

void Register(command::Command& area) {
  // v1 first: the v1alpha1 group attaches after it.
  engine::AttachVersion(area, {"storage", "v1", {v1::BucketService(), v1::InventoryService(), v1::TransferService()}});
  // The deprecated v1alpha1 transfers: the group warns before its commands.
  engine::AttachVersion(area, {"storage", "v1alpha1", {v1alpha1::TransferService()}});
}

}  // namespace tarvix::api::storage
