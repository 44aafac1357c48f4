// The audit area: audit events and their exports of audit v2.
#pragma once

namespace tarvix::generated::audit {

void Register();

}  // namespace tarvix::generated::audit
