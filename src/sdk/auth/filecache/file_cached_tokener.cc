/*
 * Serves a token from the cache file while it is valid and asks the wrapped tokener otherwise.
 * BearerToken and HandleError both take the mutex and open the cache on first use, so the file
 * name has to be set before either runs. The wrapped tokener's name, read once at construction, is
 * the key of the entry in the file. An unreadable cache fails the call, while a failed save only
 * costs the caching.
 */
#include "sdk/auth/filecache/file_cached_tokener.h"

#include "sdk/auth/tokener/token_display.h"

namespace tarvix::auth {

RenewableFileCachedTokener::RenewableFileCachedTokener(std::shared_ptr<NamedTokener> tokener)
    : tokener_(std::move(tokener)), name_(tokener_ ? tokener_->Name() : std::string()) {
  setLoggerAttributes();
}

std::shared_ptr<RenewableFileCachedTokener> NewFileCacheTokener(std::shared_ptr<NamedTokener> tokener,
                                                                const TokenerOptions& opts) {
  auto t = std::make_shared<RenewableFileCachedTokener>(std::move(tokener));
  ApplyOptions(t.get(), opts);
  return t;
}

void RenewableFileCachedTokener::setLoggerAttributes() {
  std::vector<sdklog::Attr> attrs = {
      {"name", "renewable_file_cached_tokener"}, {"token_name", name_}, {"safety_margin", "0s"}};
  // The file name is known only once the cache exists, which is why initCache calls this method
  // again.
  if (cache_) attrs.push_back({"file_cache", cache_->fileName()});
  logger_ = baseLogger_.With(std::move(attrs));
}

void RenewableFileCachedTokener::SetLogger(sdklog::Logger logger) {
  baseLogger_ = std::move(logger);
  setLoggerAttributes();
  // The cache gets the undecorated logger, so this class's attributes do not appear in its
  // records.
  if (cache_) cache_->SetLogger(baseLogger_);
}

void RenewableFileCachedTokener::SetMetrics(std::shared_ptr<Metrics> metrics) {
  metrics_.Store(metrics);
  if (auto* setter = dynamic_cast<MetricsSetter*>(tokener_.get())) setter->SetMetrics(metrics);
}

LogGroup RenewableFileCachedTokener::LogValue() const {
  LogGroup group = {{"type", "RenewableFileCachedTokener"}};
  AppendObject(group, "tokener", tokener_.get());
  group.push_back({"name", name_});
  return group;
}

tarvix::Error RenewableFileCachedTokener::initCache() {
  // Callers hold mu_. Once the cache is open, a later change of cacheFileName_ has no effect; if
  // finding the default path failed, cache_ is still empty and the next call tries again.
  if (cache_) return tarvix::Error();
  if (cacheFileName_.empty()) {
    auto path = GetDefaultCacheFileName();
    if (!path.ok()) return errors::Wrap(errors::Wrap(path.error(), "get default cache file name"), "init cache");
    cacheFileName_ = *path;
    logger_.Debug("no cache file name provided, using default", {{"file_cache", cacheFileName_}});
  }
  cache_.emplace(cacheFileName_, throttle_, name_, baseLogger_);
  setLoggerAttributes();
  logger_.Debug("initializing file cache");
  return tarvix::Error();
}

Result<auth::BearerToken> RenewableFileCachedTokener::BearerToken(const Context& ctx) {
  // Held through the wrapped tokener's call too, so callers that arrive during a sign-in wait and
  // then find its token in the cache instead of starting their own.
  std::lock_guard lock(mu_);
  TARVIX_RETURN_IF_ERROR(initCache());
  auto cached = cache_->Get(ctx);
  if (!cached.ok()) {
    metrics_.cacheMiss(ctx, this, kResultError);
    // The wrapped tokener is not asked here: a broken cache would otherwise mean an interactive
    // sign-in on every request.
    return errors::Wrap(cached.error(), "get from cache");
  }
  if (cached->NotEmpty() && !cached->IsExpired()) {
    metrics_.cacheHit(ctx, this);
    return *cached;
  }
  logger_.Debug("cached token is empty or expired, requesting a new one");
  auto fresh = tokener_->BearerToken(ctx);
  if (!fresh.ok()) {
    metrics_.cacheMiss(ctx, this, kResultError);
    return errors::Wrap(fresh.error(), "get from wrapped tokener");
  }
  metrics_.cacheMiss(ctx, this, kResultSuccess);
  if (fresh->Empty()) {
    logger_.Debug("received empty token from wrapped tokener, not saving to cache");
    return fresh;
  }
  // The token is good even if it cannot be stored, so a failed save is counted and logged but not
  // returned.
  if (tarvix::Error err = cache_->Set(ctx, *fresh)) {
    metrics_.cacheStore(ctx, this, kResultError);
    logger_.Error("failed to save token to cache", {{"token_name", name_}, sdklog::ErrorAttr("error", err)});
  } else {
    metrics_.cacheStore(ctx, this, kResultSuccess);
    logger_.Debug("new token saved to cache", {{"token", TokenString(*fresh)}});
  }
  return fresh;
}

tarvix::Error RenewableFileCachedTokener::HandleError(const Context& ctx, const auth::BearerToken& token,
                                                      const tarvix::Error& err) {
  if (!err) return tarvix::Error();
  std::lock_guard lock(mu_);
  TARVIX_RETURN_IF_ERROR(initCache());
  logger_.Debug("handling error for token", {{"token", TokenString(token)}, sdklog::ErrorAttr("error", err)});
  // Reads the entry anew, because another process may have replaced it since this one last looked.
  auto inFile = cache_->Refresh(ctx);
  if (!inFile.ok()) {
    metrics_.cacheRefresh(ctx, this, kResultError);
    return errors::Join({err, errors::Wrap(inFile.error(), "refresh cache")});
  }
  // The file keeps whole seconds: a token fresh from the wrapped tokener
  // is the file's copy when they agree to the second, and is dropped below.
  if (inFile->NotEmpty() && !inFile->Equal(AsStored(token))) {
    metrics_.cacheRefresh(ctx, this, kResultSuccess);
    logger_.Info("token refreshed from cache", {{"token_name", name_}});
    return tarvix::Error();
  }
  // With no entry in the file there is nothing to remove, and the wrapped tokener decides alone.
  if (inFile->NotEmpty()) {
    // Removal is conditional on the entry still being the failed token, so one that another
    // process stores after the refresh above survives.
    if (tarvix::Error removeErr = cache_->RemoveIfEqual(ctx, token)) {
      return errors::Join({err, errors::Wrap(removeErr, "remove from cache")});
    }
    metrics_.cacheInvalidate(ctx, this);
  }
  return tokener_->HandleError(ctx, token, err);
}

}  // namespace tarvix::auth
