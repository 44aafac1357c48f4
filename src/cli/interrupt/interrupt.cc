#include "cli/interrupt/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvix::interrupt {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// The write end of the pipe through which the handler reports a signal: a
// handler may only do async-signal-safe work, the watcher thread does the
// rest. The pipe and the thread live as long as the process, so a handler
// that is still running while the last claim goes never writes to a closed
// descriptor.
volatile sig_atomic_t notifyFd = -1;

void onSignal(int sig) {
  const int saved = errno;
  const char byte = static_cast<char>(sig);
  if (notifyFd >= 0) (void)!::write(notifyFd, &byte, 1);
  errno = saved;
}

class Registry {
 public:
  static Registry& get() {
    static Registry* r = new Registry;  // never destroyed: the watcher uses it until exit
    return *r;
  }

  int add(CancelFunc cancel) {
    std::lock_guard<std::mutex> lock(mu_);
    if (claims_.empty()) install();
    const int id = nextID_++;
    claims_[id] = std::move(cancel);
    return id;
  }

  void remove(int id) {
    std::lock_guard<std::mutex> lock(mu_);
    claims_.erase(id);
    if (!claims_.empty() || !installed_) return;
    for (int sig : kSignals) ::sigaction(sig, &previous_[sig], nullptr);
    installed_ = false;
  }

 private:
  // Called with the lock held.
  void install() {
    if (notifyFd < 0) {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) return;
      notifyFd = fds[1];
      std::thread([this, fd = fds[0]] { watch(fd); }).detach();
    }
    interrupted_ = false;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals) ::sigaction(sig, &sa, &previous_[sig]);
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
        if (interrupted_) {
          // A second signal: the claimants had their chance.
          for (int s : kSignals) ::signal(s, SIG_DFL);
          installed_ = false;
          ::raise(sig);
          continue;
        }
        interrupted_ = true;
        for (auto& [id, cancel] : claims_) cancels.push_back(cancel);
      }
      for (auto& cancel : cancels) cancel();
    }
  }

  std::mutex mu_;
  std::map<int, CancelFunc> claims_;
  int nextID_ = 0;
  bool installed_ = false;
  bool interrupted_ = false;
  std::map<int, struct sigaction> previous_;
};

class registered : public Claim {
 public:
  explicit registered(int id) : id_(id) {}
  ~registered() override { Registry::get().remove(id_); }

 private:
  int id_;
};

}  // namespace

std::pair<Context, std::unique_ptr<Claim>> CancelOnInterrupt(const Context& ctx) {
  auto [child, cancel] = ctx.WithCancel();
  const int id = Registry::get().add(cancel);
  return {child, std::make_unique<registered>(id)};
}

}  // namespace tarvix::interrupt
