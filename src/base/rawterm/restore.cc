#include "base/rawterm/restore.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "base/signals/ending.h"

namespace tarvix::rawterm {

namespace {

constexpr int kSlots = 8;
constexpr size_t kMaxSequence = 255;

enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2, kRunning = 3 };

// Everything here is read by a signal handler: fixed storage, atomics for
// the hand-over, and only write() and tcsetattr() when undoing.
struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<unsigned long> order{0};
  int outFd = -1;
  char sequence[kMaxSequence];
  size_t sequenceLen = 0;
  int termFd = -1;
  bool hasAttrs = false;
  struct termios attrs;
};

Slot slots[kSlots];
std::atomic<unsigned long> armCounter{0};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};
struct sigaction previous[sizeof(kSignals) / sizeof(kSignals[0])];
bool installed[sizeof(kSignals) / sizeof(kSignals[0])];
std::mutex installMu;
int armedCount = 0;  // guarded by installMu

void writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Runs one armed slot; false when another caller got it first.
bool runSlot(Slot& s) {
  int expected = kArmed;
  if (!s.state.compare_exchange_strong(expected, kRunning)) return false;
  if (s.outFd >= 0 && s.sequenceLen > 0) writeAll(s.outFd, s.sequence, s.sequenceLen);
  if (s.hasAttrs) ::tcsetattr(s.termFd, TCSANOW, &s.attrs);
  return true;
}

// Undoes every armed change, the latest first. Async-signal-safe.
void runAll() {
  for (;;) {
    int latest = -1;
    unsigned long best = 0;
    for (int i = 0; i < kSlots; ++i) {
      if (slots[i].state.load() == kArmed && slots[i].order.load() >= best) {
        best = slots[i].order.load();
        latest = i;
      }
    }
    if (latest < 0) return;
    runSlot(slots[latest]);
  }
}

void onSignal(int sig) {
  int saved = errno;
  runAll();
  // Deliver the signal again with the default action, which ends the process
  // as it would have without us.
  struct sigaction dfl;
  memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
  errno = saved;
}

void atExit() { runAll(); }

void installLocked() {
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(atExit);
    // The handler of a save's signals, in place instead of ours while a
    // file is saved, undoes the terminal's changes as it ends the process.
    signals::SetUndoOnEnding(runAll);
    atExitRegistered = true;
  }
  for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
    struct sigaction cur;
    if (::sigaction(kSignals[i], nullptr, &cur) != 0) continue;
    bool isDefault = !(cur.sa_flags & SA_SIGINFO) && cur.sa_handler == SIG_DFL;
    if (!isDefault) continue;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int other : kSignals) sigaddset(&sa.sa_mask, other);
    if (::sigaction(kSignals[i], &sa, &previous[i]) == 0) installed[i] = true;
  }
}

void uninstallLocked() {
  for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
    if (!installed[i]) continue;
    struct sigaction cur;
    // Leave a handler alone that someone installed after us.
    if (::sigaction(kSignals[i], nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) && cur.sa_handler == onSignal) {
      ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    installed[i] = false;
  }
}

}  // namespace

RestoreGuard RestoreGuard::Arm(int outFd, std::string_view sequence, int termFd, const termios* attrs) {
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slots[i];
    int expected = kFree;
    if (!s.state.compare_exchange_strong(expected, kFilling)) continue;
    s.outFd = outFd;
    s.sequenceLen = std::min(sequence.size(), kMaxSequence);
    memcpy(s.sequence, sequence.data(), s.sequenceLen);
    s.termFd = termFd;
    s.hasAttrs = attrs != nullptr && termFd >= 0;
    if (s.hasAttrs) s.attrs = *attrs;
    s.order.store(++armCounter);
    {
      std::lock_guard<std::mutex> lock(installMu);
      if (armedCount++ == 0) installLocked();
    }
    s.state.store(kArmed);
    return RestoreGuard(i);
  }
  return RestoreGuard();
}

RestoreGuard::RestoreGuard(RestoreGuard&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

RestoreGuard& RestoreGuard::operator=(RestoreGuard&& other) noexcept {
  if (this != &other) {
    Disarm();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void RestoreGuard::Run() {
  if (slot_ < 0) return;
  runSlot(slots[slot_]);
  Disarm();
}

void RestoreGuard::Disarm() {
  if (slot_ < 0) return;
  Slot& s = slots[slot_];
  slot_ = -1;
  // Armed or already run: either way the slot becomes free.
  s.state.store(kFilling);
  {
    std::lock_guard<std::mutex> lock(installMu);
    if (--armedCount == 0) uninstallLocked();
  }
  s.state.store(kFree);
}

}  // namespace tarvix::rawterm
