#include "cli/generated/tarvix/register.h"

#include "cli/generated/tarvix/ai/ai.h"
#include "cli/generated/tarvix/compute/compute.h"
#include "cli/generated/tarvix/iam/iam.h"
#include "cli/generated/tarvix/logging/logging.h"
#include "cli/generated/tarvix/maintenance/maintenance.h"
#include "cli/generated/tarvix/mk8s/mk8s.h"
#include "cli/generated/tarvix/quotas/quotas.h"
#include "cli/generated/tarvix/registry/registry.h"
#include "cli/generated/tarvix/tunnel/tunnel.h"

namespace tarvix::generated {

void RegisterGeneratedCommands() {
  ai::Register();
  compute::Register();
  iam::Register();
  logging::Register();
  maintenance::Register();
  mk8s::Register();
  quotas::Register();
  registry::Register();
  tunnel::Register();
}

}  // namespace tarvix::generated
