/*
 * Describes the disk commands: which service they call, the word they stand under and the example
 * text of some methods. Methods without an entry still get a command: get and list are missing
 * here, yet the end-to-end tests run both.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable DiskService() {
  engine::ServiceTable t;
  // The full protobuf service name: joined to a method by a slash it gives the gRPC path, as in
  // DiskService/Create. It is a plain string, so the compiler does not catch a misspelling.
  t.service = "tarvix.compute.v1.DiskService";
  t.use = "disk";
  // Entries are keyed by the schema's method name, not the command word: GetByName is run as
  // get-by-name. Adjacent literals join into one text, so each line must carry its own \n, and
  // "\\\n" prints a backslash and a line break, the shell's line continuation. GetByName saves
  // DISK_ID, which the Update examples then use. Update writes --forbid-deletion=<true|false> with
  // an equals sign because the bare flag already means true.
  t.methods = {
      WithExample("GetByName",
                  "**Save a disk ID by name**\n"
                  "```\n"
                  "export DISK_ID=$(tarvix compute disk get-by-name \\\n"
                  "  --parent-id <project_ID> \\\n"
                  "  --name <disk_name> \\\n"
                  "  --format json | jq -r \".metadata.id\")\n"
                  "```"),
      WithExample("Create",
                  "**Create an empty disk**\n"
                  "```\n"
                  "tarvix compute disk create \\\n"
                  "  --name <additional_disk_name> \\\n"
                  "  --size-gibibytes 10 \\\n"
                  "  --type network_ssd \\\n"
                  "  --block-size-bytes 4096\n"
                  "```\n"
                  "\n"
                  "**Create a disk from an image**\n"
                  "```\n"
                  "tarvix compute disk create \\\n"
                  "   --name <disk_name> \\\n"
                  "   --type network_<ssd|ssd_non_replicated|ssd_io_m3> \\\n"
                  "   --size-gibibytes <size> \\\n"
                  "   --block-size-bytes <block_size> \\\n"
                  "   --source-image-id computeimage-***\n"
                  "```\n"
                  "\n"
                  "**Create a disk from a snapshot**\n"
                  "```\n"
                  "tarvix compute disk create \\\n"
                  "   --name <disk_name> \\\n"
                  "   --type network_<ssd|ssd_non_replicated|ssd_io_m3> \\\n"
                  "   --size-gibibytes <size> \\\n"
                  "   --block-size-bytes <block_size> \\\n"
                  "   --source-snapshot-id <snapshot_ID>\n"
                  "```"),
      WithExample("Update",
                  "**Enable or disable deletion protection**\n"
                  "```\n"
                  "tarvix compute disk update \\\n"
                  "  --id $DISK_ID \\\n"
                  "  --forbid-deletion=<true|false>\n"
                  "```\n"
                  "\n"
                  "**Resize a disk**\n"
                  "```\n"
                  "tarvix compute disk update \\\n"
                  "  --id $DISK_ID \\\n"
                  "  --size-gibibytes <size>\n"
                  "```"),
      WithExample("Delete",
                  "**Delete a disk**\n"
                  "```\n"
                  "tarvix compute disk delete <disk_ID>\n"
                  "```"),
  };
  return t;
}

}  // namespace tarvix::api::compute::v1
