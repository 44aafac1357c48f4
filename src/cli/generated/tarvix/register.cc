/*
 * Maps the first command word of each generated area to the Register function that attaches its
 * service groups. The functions are only stored here, not called, so looking up the table builds
 * no commands. A new area needs both its header above and an entry in the table.
 */
#include "cli/generated/tarvix/register.h"

#include "cli/generated/tarvix/ai/ai.h"
#include "cli/generated/tarvix/applications/applications.h"
#include "cli/generated/tarvix/audit/audit.h"
#include "cli/generated/tarvix/billing/billing.h"
#include "cli/generated/tarvix/capacity/capacity.h"
#include "cli/generated/tarvix/compute/compute.h"
#include "cli/generated/tarvix/dns/dns.h"
#include "cli/generated/tarvix/iam/iam.h"
#include "cli/generated/tarvix/keyhoard/keyhoard.h"
#include "cli/generated/tarvix/kms/kms.h"
#include "cli/generated/tarvix/logging/logging.h"
#include "cli/generated/tarvix/maintenance/maintenance.h"
#include "cli/generated/tarvix/mk8s/mk8s.h"
#include "cli/generated/tarvix/msp/msp.h"
#include "cli/generated/tarvix/quotas/quotas.h"
#include "cli/generated/tarvix/registry/registry.h"
#include "cli/generated/tarvix/storage/storage.h"
#include "cli/generated/tarvix/tunnel/tunnel.h"
#include "cli/generated/tarvix/vaultcrate/vaultcrate.h"
#include "cli/generated/tarvix/vpc/vpc.h"

namespace tarvix::generated {

const AreaBuilders& GeneratedAreaBuilders() {
  // The static table is built on the first call, and C++ makes that initialization thread-safe.
  // One key can cover several sub-areas: msp::Register attaches both "msp mlflow" and "msp
  // postgresql".
  static const AreaBuilders builders = {
      {"ai", {ai::Register}},
      {"applications", {applications::Register}},
      {"audit", {audit::Register}},
      {"billing", {billing::Register}},
      {"capacity", {capacity::Register}},
      {"compute", {compute::Register}},
      {"dns", {dns::Register}},
      {"iam", {iam::Register}},
      {"keyhoard", {keyhoard::Register}},
      {"kms", {kms::Register}},
      {"logging", {logging::Register}},
      {"maintenance", {maintenance::Register}},
      {"mk8s", {mk8s::Register}},
      {"msp", {msp::Register}},
      {"quotas", {quotas::Register}},
      {"registry", {registry::Register}},
      {"storage", {storage::Register}},
      {"tunnel", {tunnel::Register}},
      {"vaultcrate", {vaultcrate::Register}},
      {"vpc", {vpc::Register}},
  };
  // The reference stays valid until the program's static objects are destroyed.
  return builders;
}

}  // namespace tarvix::generated
