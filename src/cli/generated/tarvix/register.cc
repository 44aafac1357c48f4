#include "cli/generated/tarvix/register.h"

#include "cli/generated/tarvix/ai/ai.h"
#include "cli/generated/tarvix/compute/compute.h"
#include "cli/generated/tarvix/iam/iam.h"
#include "cli/generated/tarvix/mk8s/mk8s.h"
#include "cli/generated/tarvix/msp/msp.h"
#include "cli/generated/tarvix/storage/storage.h"
#include "cli/generated/tarvix/vpc/vpc.h"

namespace tarvix::generated {

const AreaBuilders& GeneratedAreaBuilders() {
  static const AreaBuilders builders = {
      {"ai", {ai::Register}},
      {"compute", {compute::Register}},
      {"iam", {iam::Register}},
      {"mk8s", {mk8s::Register}},
      {"msp", {msp::Register}},
      {"storage", {storage::Register}},
      {"vpc", {vpc::Register}},
  };
  return builders;
}

}  // namespace tarvix::generated
