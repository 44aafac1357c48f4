#include "cli/interrupt/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/signals/ending.h"

namespace tarvix::interrupt {
namespace {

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

// Asked by the handler of the ending signals first: a claimed signal goes
// to the watcher, a lastingly ignored one nowhere.
bool takeSignal(int sig) {
  if ((claimedSignals.load() & bitOf(sig)) != 0) {
    const char byte = static_cast<char>(sig);
    if (notifyFd >= 0) (void)!::write(notifyFd, &byte, 1);
    return true;
  }
  // The interrupted command is on its way out with its own status.
  return (lastingIgnored.load() & bitOf(sig)) != 0;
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

 private:
  struct claim {
    CancelFunc cancel;
    ClaimOptions options;
    bool interrupted = false;  // a signal has cancelled it
  };

  static int signalsOf(const ClaimOptions& options) {
    return bitOf(SIGINT) | (options.terminate ? bitOf(SIGTERM) : 0);
  }

  // Called with the lock held: the signals reach the claims while any is
  // held, and the previous handling comes back after.
  void update() {
    int mask = 0;
    for (const auto& [id, c] : claims_) mask |= signalsOf(c.options);
    claimedSignals.store(mask);
    if (claims_.empty()) interrupted_ = false;
    const bool needed = !claims_.empty() || lastingIgnored.load() != 0;
    if (needed && !routed_) {
      startWatcher();
      signals::SetClaimant(takeSignal);
      routed_ = true;
    } else if (!needed && routed_) {
      signals::SetClaimant(nullptr);
      routed_ = false;
    }
  }

  void startWatcher() {
    if (notifyFd >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    notifyFd = fds[1];
    std::thread([this, fd = fds[0]] { watch(fd); }).detach();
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
        if (!routed_) continue;  // reported just before the last release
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
          signals::EndBySignal(sig);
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
  bool routed_ = false;
  bool interrupted_ = false;
};

class registered : public Claim {
 public:
  explicit registered(int id) : id_(id) {}
  ~registered() override { Registry::get().remove(id_); }

 private:
  int id_;
};

}  // namespace

std::pair<Context, std::unique_ptr<Claim>> CancelOnInterrupt(const Context& ctx, ClaimOptions options) {
  auto [child, cancel] = ctx.WithCancel();
  const int id = Registry::get().add(cancel, options);
  return {child, std::make_unique<registered>(id)};
}

}  // namespace tarvix::interrupt
