// The compute area: the service groups of compute v1 and v2.
#pragma once

namespace tarvix::generated::compute {

void Register();

}  // namespace tarvix::generated::compute
