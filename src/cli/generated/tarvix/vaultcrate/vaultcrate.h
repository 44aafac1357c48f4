// The secret-store area: the deprecated first secret store: its payload, secret and secret-version groups, deprecated in favour of keyhoard.
#pragma once

namespace tarvix::generated::vaultcrate {

void Register();

}  // namespace tarvix::generated::vaultcrate
