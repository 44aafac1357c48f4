#include "cli/api/tarvix/mk8s/v1alpha1/tables.h"

#include "cli/custom/mk8s/cmd.h"

namespace tarvix::api::mk8s::v1alpha1 {

engine::ServiceTable NodeGroupService() {
  engine::ServiceTable t;
  t.service = "tarvix.mk8s.v1alpha1.NodeGroupService";
  t.use = "node-group";
  // The region is given in an input document only.
  t.methods = {{.method = "Create", .suppressedFlags = {"region"}}};
  t.presenceHeadings = true;
  // The hand-written commands call v1 whichever group holds them.
  t.extraChildren = {{.build = ::tarvix::mk8s::DescribeNodeGroup}};
  return t;
}

}  // namespace tarvix::api::mk8s::v1alpha1
