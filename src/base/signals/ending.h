// The signals whose default action ends the process and that come from
// outside it: a user (SIGINT, SIGQUIT from the terminal), a supervisor or
// another program (SIGTERM, SIGUSR1, SIGUSR2, the real-time signals), a
// closed terminal (SIGHUP), a timer or a resource limit (SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ), and SIGPIPE, SIGPOLL, SIGPWR,
// SIGSTKFLT. What a save has made on disk (its temporary file, its lock
// file, a folder made for them) is registered here while it stands, and
// such a signal removes it before it ends the process with the signal's
// own status (its default action, raised again: a core dump where the
// signal makes one). The faults that a broken program raises on itself
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT) are left to
// their default: a handler could neither wait for a step to end nor trust
// what it would clean up. A signal the process ignores when the handler
// comes in stays ignored. The steps of a save that must not be cut (a rename and the
// end of its registration, a file rewritten in place) hold the signals: one
// that comes meanwhile ends the process once the step is done, so a save is
// either finished or undone.
//
// One handler serves the whole process. The CLI's interrupt claims (a
// command that stops cleanly on Ctrl-C) see the signals first through
// SetClaimant; what they do not take ends the process as above.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"

namespace tarvix::signals {

// Held while the path is to be removed; destroying it unregisters the path.
class Registration {
 public:
  virtual ~Registration() = default;
  // For one made unarmed: the path is removed from now on.
  virtual void Arm() = 0;
};

// The most paths registered at once. One more is refused: a file the
// handler cannot remove must not be made.
inline constexpr int kMaxRegistrations = 32;

// Until the result is destroyed, a signal that ends the process removes the
// file at path first. Fails, registering nothing, when kMaxRegistrations
// paths are registered already or path is longer than a path can be: "cannot
// remove <path> on a signal: 32 paths are registered already".
Result<std::unique_ptr<Registration>> RemoveOnSignal(const std::string& path);

// The same, registered before the file exists and in force only from Arm
// on: a lock file created exclusively is removed by a signal from the
// moment it is ours (Arm right after the create, both under a Held), and
// one that another process holds never is.
Result<std::unique_ptr<Registration>> RemoveOnSignalOnceArmed(const std::string& path);

// The folder at path and the levels - 1 folders above it, the deepest
// first, each only while it is empty, after every registered file has gone:
// folders made for the files of a save, which leave with them unless
// something else has been put there.
Result<std::unique_ptr<Registration>> RemoveFoldersOnSignal(const std::string& path, int levels);

// While one lives, a signal that would end the process waits; it ends the
// process, removing the registered paths, when the last one goes. It spans
// the steps a signal must not fall between: the create of a file and the
// Arm of its registration, a rename and the end of the temporary file's.
// The handler is in place while one lives.
class Held {
 public:
  Held();
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// The function that the handler asks first, in the handler itself (so it
// must be async-signal-safe): true when it takes the signal, which then
// ends nothing. While one is set the handler stays in place; nullptr
// releases it.
void SetClaimant(bool (*claims)(int sig));

// Ends the process as sig would by default, removing the registered paths
// first; once the last Held is gone when one lives. A signal the process
// ignored before the handler came in stays ignored, and nothing is removed.
// For a signal a claimant took and then gives up.
void EndBySignal(int sig);

// What must be undone however a signal ends the process, run by the handler
// once the registered paths are removed: the terminal's state, whose own
// handler does not run while this one is in place. Async-signal-safe; one
// for the process, set once.
void SetUndoOnEnding(void (*undo)());

// Ends the process with code as _Exit does, for a process that leaves
// threads running: a save of one of them is finished or undone first, as a
// signal would have it (its held step done, its registered paths removed),
// and any save begun meanwhile waits for the end.
[[noreturn]] void EndProcess(int code);

}  // namespace tarvix::signals
