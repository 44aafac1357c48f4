// The key management area: the key and crypto service groups of kms v1.
#pragma once

namespace tarvix::generated::kms {

void Register();

}  // namespace tarvix::generated::kms
