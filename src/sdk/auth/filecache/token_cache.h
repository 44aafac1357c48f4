// The token cache file (~/.tarvix/credentials.yaml): tokens kept between
// runs and shared by the processes of one user. Every operation is a whole
// read-modify-write of the file under an exclusive advisory lock on it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/auth/bearer_token.h"
#include "sdk/logging/logger.h"

namespace tarvix::auth {

// ~/.tarvix/credentials.yaml.
Result<std::string> GetDefaultCacheFileName();

// The most of the file a read takes (a longer one is purged as damaged),
// and so the most a save writes.
inline constexpr size_t kTokenCacheSizeLimit = size_t{1} << 20;

// The file's entries: token name → token.
using CacheEntries = std::map<std::string, BearerToken>;

// The YAML form of the file ("tokens:" and the entries; "tokens: {}" when
// there are none). Expiries keep whole seconds. A text that is no UTF-8 is
// refused; one past kTokenCacheSizeLimit, which no save writes, is cut past
// it (yamldoc::Writer::Options::sizeLimit).
Result<std::string> MarshalCacheContents(const CacheEntries& entries);
// The token as the file keeps it: the expiry in whole seconds. A token is
// the one in the file when this equals the file's copy.
BearerToken AsStored(const BearerToken& token);
// Fails for a document that does not fit the form (a list of tokens, a
// non-integer expiry, ...). An empty document has no entries. Merge keys
// are read as YAML's readers read them: an entry "{<<: *b}" holds what b
// holds, and a save writes it out so.
Result<CacheEntries> UnmarshalCacheContents(const std::string& data);

class tokenCache {
 public:
  tokenCache(std::string fileName, sdklog::Logger logger);
  void SetLogger(sdklog::Logger logger);
  const std::string& fileName() const { return fileName_; }

  // The entry as stored (expired or not), or the empty token.
  Result<BearerToken> Get(const Context& ctx, const std::string& name);
  // Stores the entry; an empty token text removes it instead.
  tarvix::Error Set(const Context& ctx, const std::string& name, const BearerToken& token);
  tarvix::Error Remove(const Context& ctx, const std::string& name);
  // Removes the entry only if it still holds token (text and expiry, to the
  // second the file keeps).
  tarvix::Error RemoveIfEqual(const Context& ctx, const std::string& name, const BearerToken& token);

 private:
  class Locked;
  // Locks and loads the file and runs work on its entries (none at all when
  // the file was purged); unlocks on every way out.
  tarvix::Error withLoaded(const std::function<tarvix::Error(std::optional<CacheEntries>&)>& work);
  tarvix::Error remove(const Context& ctx, const std::string& name, const BearerToken* ifEqual);

  std::string fileName_;
  sdklog::Logger logger_;
};

// One token name of a cache file with an in-memory copy that is served
// without touching the file while it is valid and the throttle interval has
// not passed.
class throttledTokenCache {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  throttledTokenCache(std::string fileName, std::chrono::nanoseconds throttle, std::string name,
                      sdklog::Logger logger);

  Result<BearerToken> Get(const Context& ctx);
  // Reads the entry from the file now, whatever the throttle.
  Result<BearerToken> Refresh(const Context& ctx);
  tarvix::Error Set(const Context& ctx, const BearerToken& token);
  tarvix::Error RemoveIfEqual(const Context& ctx, const BearerToken& token);
  tarvix::Error Remove(const Context& ctx);
  void SetLogger(sdklog::Logger logger) { cache_.SetLogger(std::move(logger)); }
  void SetCacheThrottle(std::chrono::nanoseconds throttle) { throttle_ = throttle; }
  void setClock(Clock now) { now_ = std::move(now); }
  const std::string& fileName() const { return cache_.fileName(); }

 private:
  tokenCache cache_;
  std::chrono::nanoseconds throttle_;
  std::string name_;
  BearerToken cachedToken_;
  std::chrono::system_clock::time_point nextCheck_;
  Clock now_;
};

}  // namespace tarvix::auth
