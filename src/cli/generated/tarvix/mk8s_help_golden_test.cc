// The help of a few mk8s commands, byte for byte.
#include "cli/generated/tarvix/help_golden_testing.h"

namespace tarvix {
namespace {

TEST(Mk8sHelpGolden, Listings) {
  // The golden files lie in testdata/mk8s/. The edit case alone compares the default help; the
  // others set TARVIX_OLD_HELP=1. When TARVIX_UPDATE_GOLDEN is not empty, the files are rewritten
  // instead of compared, so such a run checks only that the commands exit with 0.
  helpgolden::Check("mk8s", {
                                {"cluster_create_old_help.golden", {"mk8s", "cluster", "create", "--help"}, true},
                                {"node_group_create_old_help.golden", {"mk8s", "node-group", "create", "--help"}, true},
                                {"node_group_update_old_help.golden", {"mk8s", "node-group", "update", "--help"}, true},
                                {"node_group_upgrade_old_help.golden", {"mk8s", "node-group", "upgrade", "--help"}, true},
                                {"node_image_version_search_old_help.golden",
                                 {"mk8s", "node-image-version", "search", "--help"},
                                 true},
                                {"node_group_edit_help.golden", {"mk8s", "node-group", "edit", "--help"}, false},
                            });
}

}  // namespace
}  // namespace tarvix
