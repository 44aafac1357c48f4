/*
 * Describes the filesystem commands, with examples for creating and deleting; get and list work
 * without an entry.
 */
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable FilesystemService() {
  engine::ServiceTable t;
  t.service = "tarvix.compute.v1.FilesystemService";
  t.use = "filesystem";
  // The command takes the type in lower case and the request carries the enum name: weka is sent
  // as WEKA. Each example closes its code fence without a trailing line break.
  t.methods = {
      WithExample("Create",
                  "**Create a filesystem**\n"
                  "```\n"
                  "tarvix compute filesystem create \\\n"
                  "  --name <filesystem_name> \\\n"
                  "  --size-gibibytes 10 \\\n"
                  "  --type network_ssd \\\n"
                  "  --block-size-bytes 4096\n"
                  "```"),
      WithExample("Delete",
                  "**Delete a filesystem**\n"
                  "```\n"
                  "tarvix compute filesystem delete <filesystem_ID>\n"
                  "```"),
  };
  return t;
}

}  // namespace tarvix::api::compute::v1
