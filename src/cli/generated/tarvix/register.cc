#include "cli/generated/tarvix/register.h"

#include "cli/generated/tarvix/compute/compute.h"

namespace tarvix::generated {

void RegisterGeneratedCommands() { compute::Register(); }

}  // namespace tarvix::generated
