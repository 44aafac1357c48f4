/*
 * Keeps a map of open connections by address and dials an address on its first use. A lookup under
 * a shared lock serves known addresses; a miss goes through a per-address flight, where one caller
 * runs the factory and the others wait for its result. Closing and storing both take the map's
 * lock exclusively, so a connection is either stored before the close and closed by it, or refused
 * afterwards.
 */
#include "sdk/conn/dialer.h"

#include <fmt/format.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "sdk/status/status.h"

namespace tarvix::conn {
namespace {

std::string elapsedText(Clock::time_point start) {
  return fmt::format("{:.3f}ms", std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

// One dial in progress; callers that arrive meanwhile wait for its result.
struct Flight {
  // Guards done and result; the waiters' predicate reads done under it.
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Result<std::shared_ptr<ClientConn>> result = Error();
};

class dialer : public Dialer {
 public:
  dialer(sdklog::Logger logger, std::vector<DialOption> opts, ConnFactory factory)
      : logger_(std::move(logger)), opts_(std::move(opts)), factory_(std::move(factory)) {}

  Result<std::shared_ptr<ClientConn>> Dial(const Context& ctx, const Address& address) override {
    {
      std::shared_lock lock(mu_);
      if (closed_) return ErrDialerClosed();
      auto it = cons_.find(address);
      if (it != cons_.end()) return it->second;
    }
    return dial(address);
  }

  Error Close() override {
    // Held throughout, so no dial can look up or store a connection while the map is being closed.
    std::unique_lock lock(mu_);
    if (closed_) return Error();
    std::vector<Error> failures;
    for (auto& [address, cc] : cons_) {
      const sdklog::Logger log = logger_.With({{"address", address}});
      log.Debug("closing grpc connect");
      const auto start = Clock::now();
      Error err = cc->Close();
      if (err) {
        auto code = status::CodeFromError(err);
        // Canceled means the connection was already closing, so it is not a failure; the loop goes
        // on to the next one.
        if (code && *code == status::Code::Canceled) continue;
        failures.push_back(errors::Wrap(err, fmt::format("close connection to {}", address)));
      }
      log.Debug("grpc connection closed", {{"elapsed", elapsedText(start)}});
    }
    closed_ = true;
    cons_.clear();
    return errors::Join(std::move(failures));
  }

 private:
  // The caller that creates the flight leads; later ones hold its shared pointer, which keeps it
  // alive after the leader erases it from the map.
  Result<std::shared_ptr<ClientConn>> dial(const Address& address) {
    std::shared_ptr<Flight> flight;
    bool leader = false;
    {
      std::lock_guard lock(flightsMu_);
      auto& slot = flights_[address];
      if (!slot) {
        slot = std::make_shared<Flight>();
        leader = true;
      }
      flight = slot;
    }
    if (!leader) {
      std::unique_lock lock(flight->mu);
      flight->cv.wait(lock, [&] { return flight->done; });
      return flight->result;
    }
    auto result = dialOnce(address);
    {
      // Erased on failure too, so a later call dials again instead of receiving the old error.
      std::lock_guard lock(flightsMu_);
      flights_.erase(address);
    }
    {
      std::lock_guard lock(flight->mu);
      flight->result = result;
      flight->done = true;
    }
    flight->cv.notify_all();
    return result;
  }

  Result<std::shared_ptr<ClientConn>> dialOnce(const Address& address) {
    {
      // A dial that finished between our lookup and taking the lead.
      std::shared_lock lock(mu_);
      if (closed_) return ErrDialerClosed();
      auto it = cons_.find(address);
      if (it != cons_.end()) return it->second;
    }
    const sdklog::Logger log = logger_.With({{"address", address}});
    log.Debug("connecting to grpc server");
    const auto start = Clock::now();
    // Matching address options are appended to a copy of the full list, so they come last and
    // override the general ones.
    std::vector<DialOption> opts = opts_;
    for (const auto& o : opts_) {
      const auto* forAddress = std::get_if<DialOption::ForAddress>(&o.value);
      if (forAddress && forAddress->address == address) {
        opts.insert(opts.end(), forAddress->opts.begin(), forAddress->opts.end());
      }
    }
    // Runs without mu_, so a slow dial does not hold up lookups of other addresses.
    auto cc = factory_(address, opts);
    if (!cc) return cc;
    log.Debug("connected to grpc server", {{"elapsed", elapsedText(start)}});
    std::unique_lock lock(mu_);
    // Close may have run during the factory call. Its loop never saw this connection, so it is
    // closed here, after the lock is released.
    if (closed_) {
      lock.unlock();
      (*cc)->Close();
      return ErrDialerClosed();
    }
    cons_[address] = *cc;
    return cc;
  }

  sdklog::Logger logger_;
  const std::vector<DialOption> opts_;
  ConnFactory factory_;

  std::shared_mutex mu_;
  bool closed_ = false;
  std::map<Address, std::shared_ptr<ClientConn>> cons_;

  // Separate from mu_ and never held together with it.
  std::mutex flightsMu_;
  std::map<Address, std::shared_ptr<Flight>> flights_;
};

}  // namespace

Error ErrDialerClosed() {
  static const Error err = errors::New("dialer is closed");
  return err;
}

std::shared_ptr<Dialer> NewDialer(sdklog::Logger logger, std::vector<DialOption> opts, ConnFactory factory) {
  return std::make_shared<dialer>(std::move(logger), std::move(opts), std::move(factory));
}

}  // namespace tarvix::conn
