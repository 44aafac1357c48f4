/*
 * Collects the Register functions of the areas in one table, keyed by the word each area has on
 * the command line. Nothing is built here: the table only holds the functions, and whoever walks
 * it supplies the command node that each one fills.
 */
#include "cli/api/tarvix/register.h"

#include "cli/api/tarvix/ai/ai.h"
#include "cli/api/tarvix/applications/applications.h"
#include "cli/api/tarvix/audit/audit.h"
#include "cli/api/tarvix/billing/billing.h"
#include "cli/api/tarvix/capacity/capacity.h"
#include "cli/api/tarvix/compute/compute.h"
#include "cli/api/tarvix/dns/dns.h"
#include "cli/api/tarvix/iam/iam.h"
#include "cli/api/tarvix/keyhoard/keyhoard.h"
#include "cli/api/tarvix/kms/kms.h"
#include "cli/api/tarvix/logging/logging.h"
#include "cli/api/tarvix/maintenance/maintenance.h"
#include "cli/api/tarvix/mk8s/mk8s.h"
#include "cli/api/tarvix/msp/msp.h"
#include "cli/api/tarvix/quotas/quotas.h"
#include "cli/api/tarvix/registry/registry.h"
#include "cli/api/tarvix/storage/storage.h"
#include "cli/api/tarvix/tunnel/tunnel.h"
#include "cli/api/tarvix/vaultcrate/vaultcrate.h"
#include "cli/api/tarvix/vpc/vpc.h"

namespace tarvix::api {

const AreaBuilders& GeneratedAreaBuilders() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and every caller shares one table. A new area needs a row here as well as its include above;
  // without the row its commands are not offered through this table.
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
  return builders;
}

}  // namespace tarvix::api
