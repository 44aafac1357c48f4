// The secret-store area: the current secret store: payload, secret and secret-version groups of keyhoard v1.
#pragma once

namespace tarvix::generated::keyhoard {

void Register();

}  // namespace tarvix::generated::keyhoard
