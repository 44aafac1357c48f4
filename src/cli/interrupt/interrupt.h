// The command framework's one interrupt handler. By default Ctrl-C and
// SIGTERM end the process. A command that can stop cleanly (a log reader in
// follow mode, a job watcher) claims them for a while: the signals then
// cancel the context it was given instead, and a second signal ends the
// process as before, so nothing can hold the user there. Releasing the last
// claim restores the previous handling.
#pragma once

#include <memory>
#include <utility>

#include "base/context/context.h"

namespace tarvix::interrupt {

// Held while the claim lasts; destroying it releases the claim.
class Claim {
 public:
  virtual ~Claim() = default;
};

// A child of ctx that SIGINT and SIGTERM cancel while the claim is held.
std::pair<Context, std::unique_ptr<Claim>> CancelOnInterrupt(const Context& ctx);

}  // namespace tarvix::interrupt
