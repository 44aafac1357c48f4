/*
 * Describes the disk-snapshot commands and gives examples for three methods. Others, such as
 * ListByDisk, have no entry here but still run as commands.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable DiskSnapshotService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.DiskSnapshotService";
  t.use = "disk-snapshot";
  // The escaped quotes around the descriptions reach the printed text, where they keep a
  // description of several words one shell argument. The examples spell out disk-snapshot by hand,
  // so a change of t.use must be repeated in them.
  t.methods = {
      WithExample("Create",
                  "**Create a disk snapshot**\n"
                  "```\n"
                  "tarvix compute disk-snapshot create \\\n"
                  "   --name <snapshot_name> \\\n"
                  "   --description \"<snapshot_description>\" \\\n"
                  "   --source-disk-id <disk_ID>\n"
                  "```"),
      WithExample("Update",
                  "**Rename and describe a disk snapshot**\n"
                  "```\n"
                  "tarvix compute disk-snapshot update \\\n"
                  "   --id <snapshot_ID> \\\n"
                  "   --name <new_snapshot_name> \\\n"
                  "   --description \"<new_snapshot_description>\"\n"
                  "```"),
      WithExample("Delete",
                  "**Delete a disk snapshot**\n"
                  "```\n"
                  "tarvix compute disk-snapshot delete <snapshot_ID>\n"
                  "```"),
  };
  return t;
}

}  // namespace tarvix::api::compute::v1
