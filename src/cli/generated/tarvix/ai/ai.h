// The AI area: the service groups of ai v1 (Workbays, endpoints, jobs).
#pragma once

namespace tarvix::generated::ai {

void Register();

}  // namespace tarvix::generated::ai
