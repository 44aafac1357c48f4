// The quotas area: quota allowances of quotas v1.
#pragma once

namespace tarvix::generated::quotas {

void Register();

}  // namespace tarvix::generated::quotas
