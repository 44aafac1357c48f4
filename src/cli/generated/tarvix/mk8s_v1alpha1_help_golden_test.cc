// The classic help of the v1alpha1 create commands, byte for byte.
#include "cli/generated/tarvix/help_golden_testing.h"

namespace tarvix {
namespace {

TEST(Mk8sV1Alpha1HelpGolden, Listings) {
  helpgolden::Check("mk8s_v1alpha1",
                    {
                        {"cluster_create_old_help.golden", {"mk8s", "v1alpha1", "cluster", "create", "--help"}, true},
                        {"node_group_create_old_help.golden",
                         {"mk8s", "v1alpha1", "node-group", "create", "--help"},
                         true},
                    });
}

}  // namespace
}  // namespace tarvix
