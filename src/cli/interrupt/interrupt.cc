#include "cli/interrupt/interrupt.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvix::interrupt {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

int bitOf(int sig) { return sig == SIGINT ? 1 : sig == SIGTERM ? 2 : 0; }

// The write end of the pipe through which the handler reports a signal: a
// handler may only do async-signal-safe work, the watcher thread does the
// rest. The pipe and the thread live as long as the process, so a handler
// that is still running while the last claim goes never writes to a closed
// descriptor.
volatile sig_atomic_t notifyFd = -1;
// The signals some claim holds (bitOf); the others end the process.
std::atomic<int> claimedSignals{0};
// The signals ignored for the rest of the process: those of a claim that
// ignored later signals and was interrupted, once it has been released.
std::atomic<int> lastingIgnored{0};

// The files to remove before the process ends by a signal: fixed storage,
// so that the handler reads it without allocating or locking.
constexpr int kFileSlots = 16;
char filePaths[kFileSlots][PATH_MAX];
// Set while the file is to be removed; the handler reads only this.
std::atomic<bool> fileUsed[kFileSlots];
// Set while the slot is taken, armed or not (under the registry's lock).
bool fileReserved[kFileSlots];

// The handling before ours, per signal, read by the handler.
struct sigaction previousHandling[3];

void removeFiles() {
  for (int i = 0; i < kFileSlots; ++i) {
    if (fileUsed[i].load(std::memory_order_acquire)) ::unlink(filePaths[i]);
  }
}

// Ends the process as the signal would have without us (or not, when it
// was ignored), after removing the registered files.
void endBySignal(int sig) {
  const struct sigaction& prev = previousHandling[bitOf(sig)];
  if (prev.sa_handler == SIG_IGN) return;
  removeFiles();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

// While an EndingSignalsHeld lives: a signal that would end the process is
// kept here, and the last one to go ends it. Whichever of the handler and
// that destructor takes the signal back ends the process; the other finds
// nothing.
std::atomic<int> endingHolds{0};
std::atomic<int> heldSignal{0};

void onSignal(int sig) {
  const int saved = errno;
  if ((claimedSignals.load() & bitOf(sig)) != 0) {
    const char byte = static_cast<char>(sig);
    if (notifyFd >= 0) (void)!::write(notifyFd, &byte, 1);
  } else if ((lastingIgnored.load() & bitOf(sig)) != 0) {
    // The interrupted command is on its way out with its own status.
  } else {
    heldSignal.store(sig);
    if (endingHolds.load() == 0 && heldSignal.exchange(0) != 0) endBySignal(sig);
  }
  errno = saved;
}

class Registry {
 public:
  static Registry& get() {
    static Registry* r = new Registry;  // never destroyed: the watcher uses it until exit
    return *r;
  }

  int add(CancelFunc cancel, ClaimOptions options) {
    std::lock_guard<std::mutex> lock(mu_);
    const int id = nextID_++;
    claims_[id] = {std::move(cancel), options};
    update();
    return id;
  }

  void remove(int id) {
    std::lock_guard<std::mutex> lock(mu_);
    const auto it = claims_.find(id);
    if (it == claims_.end()) return;
    // An interrupted claimant that stops on its own is now returning to
    // end the process with its own status: a later signal must not end it
    // first, however late it comes.
    const claim& c = it->second;
    if (c.interrupted && c.options.ignoreLater) lastingIgnored.fetch_or(signalsOf(c.options));
    claims_.erase(it);
    update();
  }

  int addFile(const std::string& path, bool armed) {
    std::lock_guard<std::mutex> lock(mu_);
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kFileSlots; ++i) {
      if (fileReserved[i]) continue;
      fileReserved[i] = true;
      std::memcpy(filePaths[i], path.c_str(), path.size() + 1);
      fileUsed[i].store(armed, std::memory_order_release);
      ++files_;
      update();
      return i;
    }
    return -1;
  }

  void removeFile(int slot) {
    std::lock_guard<std::mutex> lock(mu_);
    fileUsed[slot].store(false, std::memory_order_release);
    fileReserved[slot] = false;
    --files_;
    update();
  }

 private:
  struct claim {
    CancelFunc cancel;
    ClaimOptions options;
    bool interrupted = false;  // a signal has cancelled it
  };

  static int signalsOf(const ClaimOptions& options) {
    return bitOf(SIGINT) | (options.terminate ? bitOf(SIGTERM) : 0);
  }

  // Called with the lock held: the handler is in place while anything is
  // claimed or registered, and the previous handling comes back after.
  void update() {
    int mask = 0;
    for (const auto& [id, c] : claims_) mask |= signalsOf(c.options);
    claimedSignals.store(mask);
    if (claims_.empty()) interrupted_ = false;
    const bool needed = !claims_.empty() || files_ > 0 || lastingIgnored.load() != 0;
    if (needed && !installed_) {
      install();
    } else if (!needed && installed_) {
      for (int sig : kSignals) ::sigaction(sig, &previousHandling[bitOf(sig)], nullptr);
      installed_ = false;
    }
  }

  void install() {
    if (notifyFd < 0) {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) return;
      notifyFd = fds[1];
      std::thread([this, fd = fds[0]] { watch(fd); }).detach();
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals) ::sigaction(sig, &sa, &previousHandling[bitOf(sig)]);
    installed_ = true;
  }

  void watch(int fd) {
    for (;;) {
      char sig = 0;
      const ssize_t n = ::read(fd, &sig, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) return;
      std::vector<CancelFunc> cancels;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (!installed_) continue;  // reported just before the last release
        std::vector<claim*> holders;
        for (auto& [id, c] : claims_) {
          if (sig == SIGINT || c.options.terminate) holders.push_back(&c);
        }
        if (holders.empty()) continue;  // released meanwhile
        if (interrupted_) {
          // A later signal: the claimants had their chance, unless they
          // stop on their own anyway.
          bool ignore = true;
          for (const claim* c : holders) ignore = ignore && c->options.ignoreLater;
          if (ignore) continue;
          claimedSignals.store(0);
          installed_ = false;
          endBySignal(sig);
          continue;
        }
        interrupted_ = true;
        for (claim* c : holders) {
          c->interrupted = true;
          cancels.push_back(c->cancel);
        }
      }
      for (auto& cancel : cancels) cancel();
    }
  }

  std::mutex mu_;
  std::map<int, claim> claims_;
  int nextID_ = 0;
  int files_ = 0;
  bool installed_ = false;
  bool interrupted_ = false;
};

class registered : public Claim {
 public:
  explicit registered(int id) : id_(id) {}
  ~registered() override { Registry::get().remove(id_); }

 private:
  int id_;
};

class registeredFile : public ArmableClaim {
 public:
  explicit registeredFile(int slot) : slot_(slot) {}
  ~registeredFile() override {
    if (slot_ >= 0) Registry::get().removeFile(slot_);
  }
  void Arm() override {
    if (slot_ >= 0) fileUsed[slot_].store(true, std::memory_order_release);
  }

 private:
  int slot_;
};

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() { endingHolds.fetch_add(1); }

EndingSignalsHeld::~EndingSignalsHeld() {
  if (endingHolds.fetch_sub(1) != 1) return;
  if (const int sig = heldSignal.exchange(0); sig != 0) endBySignal(sig);
}

std::pair<Context, std::unique_ptr<Claim>> CancelOnInterrupt(const Context& ctx, ClaimOptions options) {
  auto [child, cancel] = ctx.WithCancel();
  const int id = Registry::get().add(cancel, options);
  return {child, std::make_unique<registered>(id)};
}

std::unique_ptr<Claim> RemoveOnSignal(const std::string& path) {
  return std::make_unique<registeredFile>(Registry::get().addFile(path, true));
}

std::unique_ptr<ArmableClaim> RemoveOnSignalOnceArmed(const std::string& path) {
  return std::make_unique<registeredFile>(Registry::get().addFile(path, false));
}

}  // namespace tarvix::interrupt
