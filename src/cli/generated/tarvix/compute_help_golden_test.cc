// The help of a few disk, snapshot and image commands, byte for byte.
#include "cli/generated/tarvix/help_golden_testing.h"

namespace tarvix {
namespace {

// Each case runs the binary once, and a command that exits nonzero ends the listing, so the cases
// after it are not compared.
TEST(ComputeHelpGolden, Listings) {
  // The empty directory places the golden files directly in testdata/. The last field picks the
  // template: true sets TARVIX_OLD_HELP=1. That is why disk-snapshot stands twice, with equal
  // arguments but a file for each template.
  helpgolden::Check("", {
                            {"disk_create_old_help.golden", {"compute", "disk", "create", "--help"}, true},
                            {"image_list_public_old_help.golden", {"compute", "image", "list-public", "--help"}, true},
                            {"disk_list_old_help.golden", {"compute", "disk", "list", "--help"}, true},
                            {"disk_get_by_name_old_help.golden", {"compute", "disk", "get-by-name", "--help"}, true},
                            {"image_create_old_help.golden", {"compute", "image", "create", "--help"}, true},
                            {"disk_snapshot_old_help.golden", {"compute", "disk-snapshot", "--help"}, true},
                            {"disk_snapshot_help.golden", {"compute", "disk-snapshot", "--help"}, false},
                            {"filesystem_delete_help.golden", {"compute", "filesystem", "delete", "--help"}, false},
                        });
}

}  // namespace
}  // namespace tarvix
