// The command framework's one interrupt handler. By default Ctrl-C and
// SIGTERM end the process. A command that can stop cleanly (a log reader in
// follow mode, a job watcher) claims them for a while: the signals then
// cancel the context it was given instead, and a second signal ends the
// process as before, so nothing can hold the user there, unless the claim
// says the first one is all it needs. Releasing the last claim restores the
// previous handling, except that a claim which ignores later signals and
// was interrupted keeps them ignored until the process ends: the command
// is then on its way out with its own status.
//
// The claims sit on the process's one handler of the ending signals
// (base/signals): what they do not take ends the process there, after the
// files of a save in progress are removed or the save is finished.
#pragma once

#include <memory>
#include <utility>

#include "base/context/context.h"

namespace tarvix::interrupt {

// Held while the claim lasts; destroying it releases it.
class Claim {
 public:
  virtual ~Claim() = default;
};

struct ClaimOptions {
  // SIGTERM is claimed as well as SIGINT.
  bool terminate = true;
  // Signals after the first are ignored, for a claimant that stops within
  // a bounded time on its own: while the claim is held and, once one has
  // interrupted it, after its release too, up to the end of the process.
  bool ignoreLater = false;
};

// A child of ctx that SIGINT (and SIGTERM unless told otherwise) cancel
// while the claim is held.
std::pair<Context, std::unique_ptr<Claim>> CancelOnInterrupt(const Context& ctx, ClaimOptions options = {});

}  // namespace tarvix::interrupt
