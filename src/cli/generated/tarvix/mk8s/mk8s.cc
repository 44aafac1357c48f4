#include "cli/generated/tarvix/mk8s/mk8s.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/mk8s/v1/tables.h"

namespace tarvix::generated::mk8s {

void Register() {
  // v1 first: a later version group of the area attaches after it.
  engine::AttachVersion({"mk8s", "v1", {v1::ClusterService(), v1::NodeGroupService(), v1::NodeImageVersionService()}});
}

}  // namespace tarvix::generated::mk8s
