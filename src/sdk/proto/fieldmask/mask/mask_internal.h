// Shared pieces of the mask library's walks (not for use outside it).
#pragma once

#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::mask::internal {

// Copy for a walk that is already `depth` steps below its start.
Result<MaskPtr> CopyAt(const Mask* m, int depth);

}  // namespace tarvix::mask::internal
