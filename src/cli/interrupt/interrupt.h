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
// Temporary files that must not outlive the process can be registered too:
// a signal that ends the process removes them first.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/context/context.h"

namespace tarvix::interrupt {

// Held while the claim (or registration) lasts; destroying it releases it.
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

// Until the result is destroyed, a SIGINT or SIGTERM that ends the process
// removes the file at path first. At most 16 files are registered at once;
// a registration beyond that is not kept.
std::unique_ptr<Claim> RemoveOnSignal(const std::string& path);

// The same, registered before the file exists and in force only from Arm
// on: a lock file created exclusively is removed by a signal from the
// moment it is ours (Arm right after the create, both under an
// EndingSignalsHeld), and one that another process holds never is.
class ArmableClaim : public Claim {
 public:
  virtual void Arm() = 0;
};
std::unique_ptr<ArmableClaim> RemoveOnSignalOnceArmed(const std::string& path);

// While one lives, a SIGINT or SIGTERM that would end the process waits;
// it ends the process, removing the registered files, when the last one
// goes. It spans the create of a file and the Arm of its registration,
// which a signal must not fall between.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

}  // namespace tarvix::interrupt
