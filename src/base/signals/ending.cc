#include "base/signals/ending.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tarvix::signals {
namespace {

// The signals handled besides the real-time ones (SIGRTMIN to SIGRTMAX,
// known only at run time): every one whose default action ends the
// process, but the faults a program raises on itself.
constexpr int kFixedSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

template <typename F>
void forEachSignal(F f) {
  for (int sig : kFixedSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// Everything the handler reads is fixed storage and atomics: it may neither
// allocate nor lock. A slot passes from free to filling (its path being
// written by the registering thread), to waiting or armed, and back to free
// when unregistered; the handler takes an armed one to removing, which it
// keeps until the process has ended.
enum SlotState : int { kFree, kFilling, kWaiting, kArmed, kRemoving };
enum SlotKind : int { kFile, kFolders };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> kind{kFile};
  std::atomic<int> levels{0};
  char path[PATH_MAX];
};

constexpr int kSlots = kMaxRegistrations;
Slot slots[kSlots];

// The handling each signal had before ours, and whether ours is in place
// for it (not for one the process ignored), read by the handler.
struct sigaction previous[NSIG];
std::atomic<bool> handled[NSIG];
std::atomic<bool (*)(int)> claimant{nullptr};
std::atomic<void (*)()> undoOnEnding{nullptr};

// While holds is above zero, a signal that would end the process is kept
// in heldSignal, and the last Held to go ends it. Whichever of the handler
// and that destructor takes the signal back ends the process; the other
// finds nothing.
std::atomic<int> holds{0};
std::atomic<int> heldSignal{0};
// Set by EndProcess: from then on no step begins; the thread that would
// begin one waits for the process to end.
std::atomic<bool> ending{false};
// The Helds this thread has: a step nested in one it holds (a failed
// rename's clean-up) is part of that step, which EndProcess waits for.
thread_local int heldHere = 0;

// The registrations, holds and claimant that need the handler in place.
std::mutex installMu;
int users = 0;
bool installed = false;

void onSignal(int sig);

bool ignoredBy(const struct sigaction& sa) { return (sa.sa_flags & SA_SIGINFO) == 0 && sa.sa_handler == SIG_IGN; }

void install() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // One ending signal at a time: a second one waits for the first to end
  // the process (or to be taken by a claimant).
  forEachSignal([&](int sig) { sigaddset(&sa.sa_mask, sig); });
  sa.sa_flags = SA_RESTART;
  forEachSignal([&](int sig) {
    if (::sigaction(sig, &sa, &previous[sig]) != 0) return;
    // An ignored signal stays ignored, for the programs the process starts
    // too (SIGPIPE, which the CLI ignores to see a closed pipe as an error):
    // one that comes meanwhile finds handled unset and ends nothing.
    if (ignoredBy(previous[sig])) {
      ::sigaction(sig, &previous[sig], nullptr);
      return;
    }
    handled[sig].store(true);
  });
  installed = true;
}

void uninstall() {
  forEachSignal([](int sig) {
    if (!handled[sig].load()) return;
    struct sigaction current {};
    // A handler put in place after ours (that restores ours when it goes)
    // stays.
    if (::sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == onSignal) {
      ::sigaction(sig, &previous[sig], nullptr);
    }
    handled[sig].store(false);
  });
  installed = false;
}

// Called with installMu held.
void addUsers(int delta) {
  users += delta;
  if (users > 0 && !installed) {
    install();
  } else if (users == 0 && installed) {
    uninstall();
  }
}

void use(int delta) {
  std::lock_guard<std::mutex> lock(installMu);
  addUsers(delta);
}

// Cuts the last element off path in place; false when none is left.
bool toParent(char* path) {
  size_t end = 0;
  while (path[end] != '\0') ++end;
  while (end > 1 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  while (end > 1 && path[end - 1] == '/') --end;
  if (end == 0) return false;
  path[end] = '\0';
  return true;
}

// Removes every armed path: the files first, then the folders they stood
// in. Async-signal-safe.
void removeAll() {
  int folders[kSlots];
  int folderCount = 0;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kArmed;
    if (!slots[i].state.compare_exchange_strong(expected, kRemoving)) continue;
    if (slots[i].kind.load() == kFile) {
      ::unlink(slots[i].path);
    } else {
      folders[folderCount++] = i;
    }
  }
  for (int f = 0; f < folderCount; ++f) {
    const Slot& s = slots[folders[f]];
    char path[PATH_MAX];
    std::memcpy(path, s.path, sizeof path);
    for (int level = s.levels.load(); level > 0; --level) {
      if (::rmdir(path) != 0 || !toParent(path)) break;
    }
  }
}

// Ends the process as sig does by default, unless the handler is not in
// place for it (the process ignored it). Async-signal-safe.
void end(int sig) {
  if (sig <= 0 || sig >= NSIG || !handled[sig].load()) return;
  removeAll();
  if (void (*undo)() = undoOnEnding.load(); undo != nullptr) undo();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  // Blocked in this thread while its handler runs (or by the thread's own
  // mask): let it through, which ends the process here.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + sig);
}

void endOrHold(int sig) {
  heldSignal.store(sig);
  if (holds.load() != 0) return;
  if (const int taken = heldSignal.exchange(0); taken != 0) end(taken);
}

void onSignal(int sig) {
  const int saved = errno;
  bool (*claims)(int) = claimant.load();
  if (claims == nullptr || !claims(sig)) endOrHold(sig);
  errno = saved;
}

class slotRegistration : public Registration {
 public:
  explicit slotRegistration(int slot) : slot_(slot) {}
  ~slotRegistration() override {
    Slot& s = slots[slot_];
    for (;;) {
      int state = s.state.load();
      // The handler is removing it on its way to end the process, which
      // this thread must not outlive with the path taken back.
      if (state == kRemoving) {
        for (;;) ::pause();
      }
      if (s.state.compare_exchange_weak(state, kFree)) break;
    }
    use(-1);
  }
  void Arm() override {
    int expected = kWaiting;
    slots[slot_].state.compare_exchange_strong(expected, kArmed);
  }

 private:
  int slot_;
};

Result<std::unique_ptr<Registration>> registerPath(const std::string& path, SlotKind kind, int levels, bool armed) {
  const auto refused = [&path](const std::string& why) {
    return errors::New("cannot remove " + path + " on a signal: " + why);
  };
  if (path.empty() || levels < 1) return refused("nothing to remove");
  if (path.size() >= PATH_MAX) return refused("the path is too long");
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].kind.store(kind);
    slots[i].levels.store(levels);
    // The handler is in place before the path is: a signal in between
    // would otherwise end the process with the path left.
    use(1);
    slots[i].state.store(armed ? kArmed : kWaiting);
    return std::unique_ptr<Registration>(std::make_unique<slotRegistration>(i));
  }
  return refused(std::to_string(kSlots) + " paths are registered already");
}

}  // namespace

Result<std::unique_ptr<Registration>> RemoveOnSignal(const std::string& path) {
  return registerPath(path, kFile, 1, true);
}

Result<std::unique_ptr<Registration>> RemoveOnSignalOnceArmed(const std::string& path) {
  return registerPath(path, kFile, 1, false);
}

Result<std::unique_ptr<Registration>> RemoveFoldersOnSignal(const std::string& path, int levels) {
  return registerPath(path, kFolders, levels, true);
}

Held::Held() {
  use(1);
  holds.fetch_add(1);
  // Either EndProcess sees this hold and waits for it to go, or this sees
  // the end coming and begins nothing.
  if (heldHere == 0 && ending.load()) {
    holds.fetch_sub(1);
    for (;;) ::pause();
  }
  ++heldHere;
}

Held::~Held() {
  --heldHere;
  if (holds.fetch_sub(1) == 1) {
    if (const int sig = heldSignal.exchange(0); sig != 0) end(sig);
  }
  use(-1);
}

void SetUndoOnEnding(void (*undo)()) { undoOnEnding.store(undo); }

void SetClaimant(bool (*claims)(int sig)) {
  std::lock_guard<std::mutex> lock(installMu);
  const bool had = claimant.load() != nullptr;
  claimant.store(claims);
  addUsers((claims != nullptr ? 1 : 0) - (had ? 1 : 0));
}

void EndBySignal(int sig) { endOrHold(sig); }

void EndProcess(int code) {
  ending.store(true);
  while (holds.load() != 0) ::usleep(1000);
  removeAll();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace tarvix::signals
