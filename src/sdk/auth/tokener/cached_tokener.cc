#include "sdk/auth/tokener/cached_tokener.h"

#include <cmath>
#include <thread>

#include "base/text/duration.h"
#include "sdk/auth/authenticator.h"
#include "sdk/metadata/metadata.h"
#include "sdk/pipeline/idempotency.h"
#include "sdk/auth/tokener/token_display.h"

namespace tarvix::auth {
namespace {

constexpr std::chrono::nanoseconds kDefaultBudget = std::chrono::seconds(5);

bool isCancellation(const tarvix::Error& err) {
  return errors::Is(err, ContextCanceledError()) || errors::Is(err, ContextDeadlineExceededError());
}

std::chrono::nanoseconds since(std::chrono::system_clock::time_point start, std::chrono::system_clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now - start);
}

// The context of a flight: the starter's values (its trace, the command
// path every call names) without its cancellation, since the flight serves
// every waiter and the starter giving up must not end it. What belongs to
// the starter's own call stays with it: its idempotency key (the exchange
// is another call and gets its own) and any token it already carries (the
// exchange carries none of its own).
Context flightContext(const Context& starter) {
  Context ctx = starter.WithoutCancel();
  const metadata::MD* md = metadata::OutgoingView(ctx);
  if (md == nullptr) return ctx;
  metadata::MD own = *md;
  const bool dropped = own.erase(std::string(pipeline::kIdempotencyKey)) + own.erase(std::string(kAuthorizationKey)) > 0;
  return dropped ? metadata::ContextWithOutgoing(ctx, std::move(own)) : ctx;
}

}  // namespace

struct CachedServiceTokener::Flight {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::optional<Result<auth::BearerToken>> result;
};

CachedServiceTokener::CachedServiceTokener(std::shared_ptr<BearerTokener> tokener)
    : tokener_(std::move(tokener)), now_([] { return std::chrono::system_clock::now(); }) {}

std::shared_ptr<CachedServiceTokener> NewCachedTokener(std::shared_ptr<BearerTokener> tokener,
                                                       const TokenerOptions& opts) {
  std::shared_ptr<CachedServiceTokener> t(new CachedServiceTokener(std::move(tokener)));
  ApplyOptions(t.get(), opts);
  if (t->initialRetry_ <= std::chrono::nanoseconds::zero()) t->initialRetry_ = std::chrono::seconds(1);
  if (t->retryMultiplier_ <= 0) t->retryMultiplier_ = 1.5;
  if (t->maxRetry_ <= std::chrono::nanoseconds::zero()) t->maxRetry_ = std::chrono::seconds(60);
  return t;
}

std::pair<std::chrono::nanoseconds, bool> CachedServiceTokener::AcquisitionBudget() const {
  if (acquireTimeout_ > std::chrono::nanoseconds::zero()) return {acquireTimeout_, true};
  auto [wrapped, ok] = WrappedAcquisitionBudget(tokener_);
  if (ok && wrapped > std::chrono::nanoseconds::zero()) return {wrapped, true};
  return {kDefaultBudget, true};
}

void CachedServiceTokener::SetMetrics(std::shared_ptr<Metrics> metrics) {
  metrics_.Store(metrics);
  if (auto* setter = dynamic_cast<MetricsSetter*>(tokener_.get())) setter->SetMetrics(metrics);
}

LogGroup CachedServiceTokener::LogValue() const {
  LogGroup group = {{"type", "CachedServiceTokener"}};
  AppendObject(group, "tokener", tokener_.get());
  return group;
}

std::optional<auth::BearerToken> CachedServiceTokener::cached() const {
  std::shared_lock lock(mu_);
  return cache_;
}

std::chrono::system_clock::time_point CachedServiceTokener::refreshAt() const {
  std::shared_lock lock(mu_);
  return refreshAt_;
}

std::chrono::nanoseconds CachedServiceTokener::retryDelay(int failures) const {
  if (failures == 0 || std::abs(retryMultiplier_ - 1.0) < 1e-9) return initialRetry_;
  const double grown = static_cast<double>(initialRetry_.count()) * std::pow(retryMultiplier_, failures);
  if (grown >= static_cast<double>(maxRetry_.count())) return maxRetry_;
  return std::chrono::nanoseconds(static_cast<int64_t>(grown));
}

Result<auth::BearerToken> CachedServiceTokener::BearerToken(const Context& ctx) {
  if (auto token = cached()) {
    metrics_.cacheHit(ctx, this);
    return *token;
  }
  auto token = acquire(ctx, true);
  metrics_.cacheMiss(ctx, this, token.ok() ? kResultSuccess : kResultError);
  return token;
}

Result<auth::BearerToken> CachedServiceTokener::acquire(const Context& ctx, bool foreground) {
  if (tarvix::Error err = ctx.Err()) return err;
  std::shared_ptr<Flight> flight;
  bool joined = false;
  std::thread worker;  // the flight's thread, when this call starts it
  {
    std::lock_guard lock(flightMu_);
    flight = flight_;
    joined = flight != nullptr;
    if (!flight) {
      flight = std::make_shared<Flight>();
      flight_ = flight;
      worker = std::thread([self = shared_from_this(), flight, ctx, foreground] {
        auto result = self->flightBody(ctx, foreground);
        {
          std::lock_guard lock(self->flightMu_);
          if (self->flight_ == flight) self->flight_.reset();
        }
        {
          std::lock_guard lock(flight->mu);
          flight->result = std::move(result);
          flight->done = true;
        }
        flight->cv.notify_all();
      });
    }
  }
  if (joined && onJoinFlight_) onJoinFlight_();
  std::unique_lock lock(flight->mu);
  const bool done = WaitFor(lock, flight->cv, ctx, [&] { return flight->done; }) != WaitResult::kContextDone;
  lock.unlock();
  if (worker.joinable()) {
    // The caller that started the flight waits for its thread to end once
    // it has the result: the state that the libraries the flight called
    // keep for each thread (OpenSSL's error queue of a signed assertion)
    // is gone before the caller goes on, and before the process can exit.
    // A caller that gives up leaves the flight to finish for the others.
    if (done) {
      worker.join();
    } else {
      worker.detach();
    }
  }
  if (!done) return ctx.Err();
  return *flight->result;
}

Result<auth::BearerToken> CachedServiceTokener::flightBody(const Context& starter, bool foreground) {
  if (foreground) {
    if (auto token = cached()) return *token;
  }
  auto [flightCtx, cancel] = flightContext(starter).WithTimeout(AcquisitionBudget().first);
  const auto start = now_();
  int attempt = 1;
  if (!foreground) {
    std::shared_lock lock(mu_);
    attempt = retryCount_ + 1;
  }
  const Context attemptCtx = ContextWithAttempt(flightCtx, attempt);
  auto token = tokener_->BearerToken(attemptCtx);
  cancel();
  if (!token.ok()) {
    if (!foreground) {
      {
        std::unique_lock lock(mu_);
        ++retryCount_;
      }
      metrics_.tokenRefresh(starter, this, kResultError, since(start, now_()));
    }
    return token.error();
  }
  std::chrono::nanoseconds delay{0};
  if (token->HasExpiry()) {
    const auto remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(token->ExpiresAt - start);
    if (remaining > std::chrono::nanoseconds::zero()) {
      delay = std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(remaining.count()) * lifetime_));
    } else {
      logger_.Error("received already expired token", {{"expires_at", ExpiryText(*token)}});
    }
  }
  {
    std::unique_lock lock(mu_);
    cache_ = *token;
    refreshAt_ = delay > std::chrono::nanoseconds::zero()
                     ? start + std::chrono::duration_cast<std::chrono::system_clock::duration>(delay)
                     : std::chrono::system_clock::time_point{};
    retryCount_ = 0;
  }
  if (delay > std::chrono::nanoseconds::zero()) ticker_.Reset(delay);
  if (!foreground) metrics_.tokenRefresh(starter, this, kResultSuccess, since(start, now_()));
  return token;
}

tarvix::Error CachedServiceTokener::HandleError(const Context& ctx, const auth::BearerToken& token,
                                                const tarvix::Error& err) {
  if (!err) return tarvix::Error();
  bool invalidated = false;
  {
    std::unique_lock lock(mu_);
    if (cache_ && cache_->Token == token.Token) {
      cache_.reset();
      refreshAt_ = {};
      invalidated = true;
    }
  }
  if (invalidated) {
    ticker_.Stop();
    metrics_.cacheInvalidate(ctx, this);
  }
  return tokener_->HandleError(ctx, token, err);
}

tarvix::Error CachedServiceTokener::Run(const Context& ctx) {
  std::thread below([self = shared_from_this(), ctx] {
    auto [err, ran] = RunAsyncTokener(ctx, self->tokener_);
    if (err && !isCancellation(err)) self->logger_.Error("background token refresh failed", {sdklog::ErrorAttr("error", err)});
  });
  for (;;) {
    if (!ticker_.Wait(ctx)) {
      logger_.Info("background token refresh stopped as the context is done");
      below.join();
      return ctx.Err();
    }
    std::optional<auth::BearerToken> token;
    std::chrono::system_clock::time_point refreshAt;
    int failures = 0;
    {
      std::shared_lock lock(mu_);
      token = cache_;
      refreshAt = refreshAt_;
      failures = retryCount_;
    }
    if (!token || !token->HasExpiry() || refreshAt == std::chrono::system_clock::time_point{}) continue;
    const auto now = now_();
    if (refreshAt > now) {
      ticker_.Reset(std::chrono::duration_cast<std::chrono::nanoseconds>(refreshAt - now));
      continue;
    }
    logger_.Info("token is about to expire; initiating background token refresh",
                 {{"expires_at", ExpiryText(*token)}, {"attempt", std::to_string(failures + 1)}});
    auto renewed = acquire(ctx, false);
    if (!renewed.ok() && !isCancellation(renewed.error())) {
      const auto delay = retryDelay(failures);
      logger_.Error("background token refresh failed", {sdklog::ErrorAttr("error", renewed.error()),
                                                         {"attempt", std::to_string(failures + 1)},
                                                         {"next_attempt", text::FormatDuration(delay)}});
      ticker_.Reset(delay);
    }
  }
}

std::pair<tarvix::Error, bool> RunAsyncTokener(const Context& ctx, const std::shared_ptr<BearerTokener>& tokener) {
  std::shared_ptr<BearerTokener> current = tokener;
  while (current) {
    if (auto* runnable = dynamic_cast<Runnable*>(current.get())) return {runnable->Run(ctx), true};
    auto* wrapper = dynamic_cast<Wrapper*>(current.get());
    if (wrapper == nullptr) break;
    current = wrapper->Unwrap();
  }
  return {tarvix::Error(), false};
}

Result<auth::BearerToken> InAppSyncTokener::BearerToken(const Context& ctx) {
  std::lock_guard lock(mu_);
  return tokener_->BearerToken(ctx);
}

void InAppSyncTokener::SetMetrics(std::shared_ptr<Metrics> metrics) {
  if (auto* setter = dynamic_cast<MetricsSetter*>(tokener_.get())) setter->SetMetrics(std::move(metrics));
}

LogGroup InAppSyncTokener::LogValue() const {
  LogGroup group = {{"type", "InAppSyncTokener"}};
  AppendObject(group, "tokener", tokener_.get());
  return group;
}

std::shared_ptr<InAppSyncTokener> NewInAppSyncTokener(std::shared_ptr<BearerTokener> tokener) {
  return std::make_shared<InAppSyncTokener>(std::move(tokener));
}

}  // namespace tarvix::auth
