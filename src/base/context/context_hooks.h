// Test-only observation points inside the context's cancellation.
#pragma once

namespace tarvix::context_internal {

// Called (with the scope's lock held, so it must only record or notify) when
// an unregistering thread starts waiting for a callback that runs on another
// thread. Null outside tests; set it before the threads it observes start.
extern void (*deregisterWaitsHook)();

}  // namespace tarvix::context_internal
