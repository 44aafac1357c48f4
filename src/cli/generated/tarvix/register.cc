#include "cli/generated/tarvix/register.h"

#include "cli/generated/tarvix/ai/ai.h"
#include "cli/generated/tarvix/applications/applications.h"
#include "cli/generated/tarvix/audit/audit.h"
#include "cli/generated/tarvix/compute/compute.h"
#include "cli/generated/tarvix/dns/dns.h"
#include "cli/generated/tarvix/iam/iam.h"
#include "cli/generated/tarvix/mk8s/mk8s.h"
#include "cli/generated/tarvix/storage/storage.h"
#include "cli/generated/tarvix/vpc/vpc.h"

namespace tarvix::generated {

void RegisterGeneratedCommands() {
  ai::Register();
  applications::Register();
  audit::Register();
  compute::Register();
  dns::Register();
  iam::Register();
  mk8s::Register();
  storage::Register();
  vpc::Register();
}

}  // namespace tarvix::generated
