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

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

int indexOf(int sig) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == sig) return i;
  }
  return -1;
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

constexpr int kSlots = 32;
Slot slots[kSlots];

// The handling each signal had before ours, read by the handler.
struct sigaction previous[kSignalCount];
std::atomic<bool (*)(int)> claimant{nullptr};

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

void install() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // One ending signal at a time: a second one waits for the first to end
  // the process (or to be taken by a claimant).
  for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
  sa.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &sa, &previous[i]);
  installed = true;
}

void uninstall() {
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    // A handler put in place after ours (that restores ours when it goes)
    // stays.
    if (::sigaction(kSignals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == onSignal) {
      ::sigaction(kSignals[i], &previous[i], nullptr);
    }
  }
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

// Ends the process as sig does by default, unless it was ignored before
// the handler came in. Async-signal-safe.
void end(int sig) {
  const int i = indexOf(sig);
  if (i < 0) return;
  if ((previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_IGN) return;
  removeAll();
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
    if (slot_ < 0) return;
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
    if (slot_ < 0) return;
    int expected = kWaiting;
    slots[slot_].state.compare_exchange_strong(expected, kArmed);
  }

 private:
  int slot_;
};

std::unique_ptr<Registration> registerPath(const std::string& path, SlotKind kind, int levels, bool armed) {
  if (path.empty() || path.size() >= PATH_MAX || levels < 1) return std::make_unique<slotRegistration>(-1);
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
    return std::make_unique<slotRegistration>(i);
  }
  return std::make_unique<slotRegistration>(-1);
}

}  // namespace

std::unique_ptr<Registration> RemoveOnSignal(const std::string& path) { return registerPath(path, kFile, 1, true); }

std::unique_ptr<Registration> RemoveOnSignalOnceArmed(const std::string& path) {
  return registerPath(path, kFile, 1, false);
}

std::unique_ptr<Registration> RemoveFoldersOnSignal(const std::string& path, int levels) {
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
