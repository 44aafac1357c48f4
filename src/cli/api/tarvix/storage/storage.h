// The object-storage area: buckets, inventories and transfers of storage v1,
// then the deprecated transfers of v1alpha1.
#pragma once

#include "cli/command/command.h"

namespace tarvix::api::storage {

void Register(command::Command& area);

}  // namespace tarvix::api::storage
