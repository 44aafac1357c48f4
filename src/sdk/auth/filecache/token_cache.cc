#include "sdk/auth/filecache/token_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string.h>
#include <unistd.h>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/yaml/document.h"
#include "base/yaml/emit.h"
#include "base/yaml/plain_scalar.h"
#include "sdk/auth/tokener/token_display.h"
#include "sdk/config/paths/paths.h"
#include "sdk/metadata/metadata.h"

namespace tarvix::auth {
namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kDirMode = 0750;

int64_t expirySeconds(const BearerToken& token) {
  if (!token.HasExpiry()) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(token.ExpiresAt.time_since_epoch()).count();
}

std::string tokenText(const BearerToken& token) { return TokenString(token); }

// The seconds the system clock can count either side of the epoch.
constexpr int64_t kMaxExpirySeconds =
    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count();

// "<what> "<path>": <reason>", keeping the system error for classification.
tarvix::Error fileFailure(const std::string& what, const std::string& path, const tarvix::Error& cause) {
  std::string reason = cause.Message();
  if (const auto* large = errors::As<io::TooLargeError>(cause)) {
    reason = large->Reason();
  } else if (const auto* sys = errors::As<io::SystemError>(cause)) {
    reason = ::strerror(sys->Errno());
  }
  return errors::WithMessage(cause, what + " " + text::Quote(path) + ": " + reason);
}

}  // namespace

BearerToken AsStored(const BearerToken& token) {
  BearerToken out{token.Token, {}};
  if (const int64_t secs = expirySeconds(token); secs != 0) {
    out.ExpiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(secs));
  }
  return out;
}

Result<std::string> GetDefaultCacheFileName() {
  auto home = config::UserHomeDir();
  if (!home.ok()) return home.error();
  return fs::Join(*home, ".tarvix/", "credentials.yaml");
}

Result<std::string> MarshalCacheContents(const CacheEntries& entries) {
  yamldoc::Writer out(yamldoc::Writer::Options{.indent = 4, .sizeLimit = kTokenCacheSizeLimit});
  out.BeginMapping();
  out.String("tokens");
  out.BeginMapping(entries.empty());
  for (const auto& [name, token] : entries) {
    out.String(name);
    const int64_t secs = expirySeconds(token);
    out.BeginMapping(token.Empty() && secs == 0);
    if (token.NotEmpty()) {
      out.String("token");
      out.String(token.Token);
    }
    if (secs != 0) {
      out.String("expires_at");
      out.Plain(std::to_string(secs));
    }
    out.EndMapping();
  }
  out.EndMapping();
  out.EndMapping();
  return out.Finish();
}

Result<CacheEntries> UnmarshalCacheContents(const std::string& data) {
  CacheEntries entries;
  // Read within the bounds of a small state file: a flat list takes some
  // hundred bytes a node.
  auto loaded = yamldoc::LoadDocument(data, yamldoc::kStateFileLimits);
  if (!loaded.ok()) return errors::Wrap(loaded.error(), "cache file");
  const yamldoc::Node& root = *loaded;
  if (root.IsNull()) return entries;
  if (!root.IsMapping()) return errors::New("cache file: expected a mapping");
  // A name given twice is damage like any other: which token counts would
  // be a guess.
  if (Error twice = yamldoc::CheckUniqueKeys(root)) return errors::Wrap(twice, "cache file");
  // Every mapping is read as YAML's readers read merge keys ("<<: *b"):
  // what a merge brings is the mapping's own.
  std::vector<yamldoc::Node::Member> mergedRoot;
  auto top = yamldoc::EntriesOf(root, mergedRoot);
  if (!top.ok()) return errors::Wrap(top.error(), "cache file");
  const yamldoc::Node* tokens = yamldoc::FindMember(**top, "tokens");
  if (tokens == nullptr || tokens->IsNull()) return entries;
  if (!tokens->IsMapping()) return errors::New("tokens: expected a mapping");
  std::vector<yamldoc::Node::Member> mergedTokens;
  auto named = yamldoc::EntriesOf(*tokens, mergedTokens);
  if (!named.ok()) return errors::Wrap(named.error(), "cache file");
  for (const auto& [key, value] : **named) {
    if (!key.IsScalar()) return errors::New("tokens: expected a token name");
    const std::string& name = key.Text();
    BearerToken token;
    if (!value.IsNull()) {
      if (!value.IsMapping()) return errors::New("tokens: " + text::Quote(name) + ": expected a mapping");
      std::vector<yamldoc::Node::Member> mergedFields;
      auto fields = yamldoc::EntriesOf(value, mergedFields);
      if (!fields.ok()) return errors::Wrap(fields.error(), "cache file");
      if (const yamldoc::Node* text = yamldoc::FindMember(**fields, "token"); text != nullptr && !text->IsNull()) {
        if (!text->IsScalar() || yamldoc::TagOf(text->Tag()) == yamldoc::YAMLTag::kBinary) {
          return errors::New("tokens: " + text::Quote(name) + ": token: expected a text");
        }
        token.Token = text->Text();
        // A token travels in a request header; one that cannot would fail
        // every call while it stays here.
        if (!metadata::CanCarry(token.Token)) {
          return errors::New("tokens: " + text::Quote(name) + ": token: characters a header cannot carry");
        }
      }
      const yamldoc::Node* expires = yamldoc::FindMember(**fields, "expires_at");
      if (expires != nullptr && !expires->IsNull()) {
        const std::optional<int64_t> integer = yamldoc::IntegerOf(*expires);
        if (!integer) return errors::New("tokens: " + text::Quote(name) + ": expires_at: expected an integer");
        const int64_t secs = *integer;
        // Outside the clock's range the instant would wrap: a long-expired
        // token would pass as valid, a valid one as expired.
        if (secs < -kMaxExpirySeconds || secs > kMaxExpirySeconds) {
          return errors::New("tokens: " + text::Quote(name) + ": expires_at: out of range");
        }
        if (secs != 0) token.ExpiresAt = std::chrono::system_clock::time_point(std::chrono::seconds(secs));
      }
    }
    entries[name] = token;
  }
  return entries;
}

// The cache file opened and locked. Locking waits as long as another holder
// keeps the lock. After locking, the file must still be the one at the
// path: a holder replaces the file (atomic write) or deletes it while it
// holds the lock, and a process that opened the old file must then start
// over on the new one.
class tokenCache::Locked {
 public:
  static Result<std::unique_ptr<Locked>> Open(const std::string& path) {
    for (;;) {
      // Found by itself, not named by the user: a FIFO there would hold
      // every authenticated call in its first read.
      auto opened = fs::OpenRegularFile("open", path, O_RDWR | O_CREAT, kFileMode);
      // A file its user may read but not write still gives its tokens, and
      // a descriptor that only reads takes the lock as well; the save then
      // fails on its own.
      if (!opened.ok() && io::HasErrno(opened.error(), {EACCES, EPERM, EROFS})) {
        auto reading = fs::OpenRegularFile("open", path, O_RDONLY);
        if (reading.ok()) opened = std::move(reading);
      }
      if (!opened.ok()) return opened.error();
      const int fd = *opened;
      int rc;
      do {
        rc = ::flock(fd, LOCK_EX);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return io::PathError("flock", path, err);
      }
      struct stat locked {}, current {};
      if (::fstat(fd, &locked) != 0) {
        const int err = errno;
        ::close(fd);
        return io::PathError("stat", path, err);
      }
      if (::stat(path.c_str(), &current) == 0 && current.st_dev == locked.st_dev && current.st_ino == locked.st_ino) {
        return std::unique_ptr<Locked>(new Locked(fd, path));
      }
      ::close(fd);  // replaced or removed meanwhile: lock the file that is there now
    }
  }

  ~Locked() {
    if (fd_ >= 0) (void)Release();
  }

  // Unlocks and closes.
  tarvix::Error Release() {
    held_.reset();
    tarvix::Error err;
    if (::flock(fd_, LOCK_UN) != 0) err = io::PathError("flock", path_, errno);
    if (::close(fd_) != 0 && !err) err = io::PathError("close", path_, errno);
    fd_ = -1;
    return err;
  }

  // The whole file from its start, which was just opened.
  Result<std::string> Read() const {
    io::FdReader reader(fd_);
    auto out = reader.ReadAll(kTokenCacheSizeLimit, path_);
    if (!out.ok() && errors::As<io::TooLargeError>(out.error()) == nullptr) {
      if (const auto* sys = errors::As<io::SystemError>(out.error())) return io::PathError("read", path_, sys->Errno());
    }
    return out;
  }

 private:
  // The save of the file, rewritten in place where it has other names,
  // takes this lock as its own.
  Locked(int fd, std::string path) : fd_(fd), path_(std::move(path)), held_(std::make_unique<fs::HeldFileLock>(fd)) {}
  int fd_;
  std::string path_;
  std::unique_ptr<fs::HeldFileLock> held_;
};

tokenCache::tokenCache(std::string fileName, sdklog::Logger logger) : fileName_(std::move(fileName)) {
  SetLogger(std::move(logger));
}

void tokenCache::SetLogger(sdklog::Logger logger) {
  logger_ = logger.With({{"name", "token_cache"}, {"file_name", fileName_}});
}

namespace {

// Examines the directory of the file; false when it does not exist.
Result<bool> dirExists(const std::string& fileName) {
  struct stat st {};
  const std::string dir = fs::Dir(fileName);
  if (::stat(dir.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  return errors::Wrap(io::PathError("stat", dir, errno), "stat cache file directory");
}

}  // namespace

static Result<std::optional<CacheEntries>> loadLocked(const std::string& fileName, const sdklog::Logger& logger,
                                                      const Result<std::string>& data) {
  // A file past the size limit is no cache this program wrote: purged like
  // any other damaged one.
  auto parsed = data.ok() ? UnmarshalCacheContents(*data) : Result<CacheEntries>(data.error());
  if (parsed.ok()) return std::optional<CacheEntries>(std::move(*parsed));
  logger.Warn("failed to unmarshal cache file, purging cache", {sdklog::ErrorAttr("error", parsed.error())});
  if (::unlink(fileName.c_str()) != 0 && errno != ENOENT) {
    return fileFailure("remove", fileName, io::PathError("remove", fileName, errno));
  }
  logger.Debug("cache file purged due to unmarshal error");
  return std::optional<CacheEntries>();
}

static tarvix::Error saveLocked(const std::string& fileName, const sdklog::Logger& logger, CacheEntries& entries) {
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second.Empty() || it->second.IsExpired()) {
      logger.Debug("removing expired or empty token from cache",
                   {{"token_name", it->first}, {"token", tokenText(it->second)}});
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  // A new file beside the old one, renamed over it: a failed write never
  // leaves a truncated cache, and the file is 0600 whatever mode it had. A
  // file its user may not write stays as it is: the token is then used
  // without being kept.
  auto text = MarshalCacheContents(entries);
  if (!text.ok()) return fileFailure("write to", fileName, text.error());
  if (tarvix::Error err = fs::WriteFileAtomic(
          fileName, *text,
          fs::WriteOptions{.mode = kFileMode, .refuseReadOnly = true, .sizeLimit = kTokenCacheSizeLimit})) {
    return fileFailure("write to", fileName, err);
  }
  return tarvix::Error();
}

tarvix::Error tokenCache::withLoaded(const std::function<tarvix::Error(std::optional<CacheEntries>&)>& work) {
  auto locked = Locked::Open(fileName_);
  if (!locked.ok()) return errors::Wrap(locked.error(), "lock cache file");
  tarvix::Error opErr = [&]() -> tarvix::Error {
    auto data = (*locked)->Read();
    if (!data.ok() && errors::As<io::TooLargeError>(data.error()) == nullptr) {
      return errors::Wrap(fileFailure("read", fileName_, data.error()), "load cache");
    }
    auto contents = loadLocked(fileName_, logger_, data);
    if (!contents.ok()) return errors::Wrap(contents.error(), "load cache");
    return work(*contents);
  }();
  tarvix::Error unlockErr = errors::Wrap((*locked)->Release(), "unlock cache file");
  return unlockErr ? errors::Join({opErr, unlockErr}) : opErr;
}

Result<BearerToken> tokenCache::Get(const Context&, const std::string& name) {
  auto exists = dirExists(fileName_);
  if (!exists.ok()) return exists.error();
  if (!*exists) {
    logger_.Debug("cache file directory does not exist, returning empty token", {{"token_name", name}});
    return BearerToken{};
  }
  BearerToken found;
  tarvix::Error err = withLoaded([&](std::optional<CacheEntries>& contents) {
    if (!contents) {
      logger_.Debug("cache file is empty or does not exist, returning empty token", {{"token_name", name}});
      return tarvix::Error();
    }
    auto it = contents->find(name);
    if (it == contents->end()) {
      logger_.Debug("token not found in cache", {{"token_name", name}});
      return tarvix::Error();
    }
    logger_.Debug("token retrieved from cache", {{"token_name", name}, {"token", tokenText(it->second)}});
    found = it->second;
    return tarvix::Error();
  });
  if (err) return err;
  return found;
}

tarvix::Error tokenCache::Set(const Context& ctx, const std::string& name, const BearerToken& token) {
  if (token.Empty()) {
    logger_.Debug("attempt to set an empty token, removing it from cache", {{"token_name", name}});
    return Remove(ctx, name);
  }
  if (tarvix::Error err = fs::MkdirAll(fs::Dir(fileName_), kDirMode)) {
    return errors::Wrap(err, "create cache file directory");
  }
  return withLoaded([&](std::optional<CacheEntries>& contents) {
    CacheEntries entries = contents ? std::move(*contents) : CacheEntries();
    entries[name] = AsStored(token);
    if (tarvix::Error err = saveLocked(fileName_, logger_, entries)) return errors::Wrap(err, "save cache");
    logger_.Debug("token set in cache", {{"token_name", name}, {"token", tokenText(token)}});
    return tarvix::Error();
  });
}

tarvix::Error tokenCache::Remove(const Context& ctx, const std::string& name) { return remove(ctx, name, nullptr); }

tarvix::Error tokenCache::RemoveIfEqual(const Context& ctx, const std::string& name, const BearerToken& token) {
  return remove(ctx, name, &token);
}

tarvix::Error tokenCache::remove(const Context&, const std::string& name, const BearerToken* ifEqual) {
  auto exists = dirExists(fileName_);
  if (!exists.ok()) return exists.error();
  if (!*exists) {
    logger_.Debug("cache file directory does not exist, nothing to remove", {{"token_name", name}});
    return tarvix::Error();
  }
  return withLoaded([&](std::optional<CacheEntries>& contents) {
    if (!contents) {
      if (ifEqual != nullptr) {
        logger_.Debug("cache file is empty or does not exist, nothing to remove",
                      {{"token_name", name}, {"token", tokenText(*ifEqual)}});
      } else {
        logger_.Debug("no tokens in cache or token not found, nothing to remove", {{"token_name", name}});
      }
      return tarvix::Error();
    }
    CacheEntries& entries = *contents;
    auto it = entries.find(name);
    if (ifEqual != nullptr) {
      if (it == entries.end()) {
        logger_.Debug("token not found in cache, nothing to remove", {{"token_name", name}});
      } else if (it->second.Equal(AsStored(*ifEqual))) {
        logger_.Debug("removing token from cache as it is equal to the provided one", {{"token_name", name}});
        entries.erase(it);
      } else {
        logger_.Debug("token not removed from cache as it is not equal to the provided one",
                      {{"token_name", name},
                       {"existing_token", tokenText(it->second)},
                       {"provided_token", tokenText(*ifEqual)}});
      }
    } else if (it != entries.end()) {
      logger_.Debug("removing token from cache", {{"token_name", name}, {"token", tokenText(it->second)}});
      entries.erase(it);
    } else {
      logger_.Debug("no tokens in cache or token not found, nothing to remove", {{"token_name", name}});
    }
    if (entries.empty()) {
      logger_.Debug("cache file is empty, removing it", {{"token_name", name}});
      if (::unlink(fileName_.c_str()) != 0 && errno != ENOENT) {
        return fileFailure("remove cache file", fileName_, io::PathError("remove", fileName_, errno));
      }
      return tarvix::Error();
    }
    if (tarvix::Error err = saveLocked(fileName_, logger_, entries)) return errors::Wrap(err, "save cache");
    logger_.Debug("token removed from cache", {{"token_name", name}});
    return tarvix::Error();
  });
}

throttledTokenCache::throttledTokenCache(std::string fileName, std::chrono::nanoseconds throttle, std::string name,
                                         sdklog::Logger logger)
    : cache_(std::move(fileName), std::move(logger)),
      throttle_(throttle),
      name_(std::move(name)),
      now_([] { return std::chrono::system_clock::now(); }) {
  nextCheck_ = now_();
}

Result<BearerToken> throttledTokenCache::Get(const Context& ctx) {
  const auto now = now_();
  if (cachedToken_.NotEmpty() && !cachedToken_.IsExpired(now) && now < nextCheck_) return cachedToken_;
  return Refresh(ctx);
}

Result<BearerToken> throttledTokenCache::Refresh(const Context& ctx) {
  auto token = cache_.Get(ctx, name_);
  if (!token.ok()) return errors::Wrap(token.error(), "get from cache");
  cachedToken_ = *token;
  nextCheck_ = now_() + std::chrono::duration_cast<std::chrono::system_clock::duration>(throttle_);
  return *token;
}

tarvix::Error throttledTokenCache::Set(const Context& ctx, const BearerToken& token) {
  if (token.Equal(cachedToken_)) return tarvix::Error();
  cachedToken_ = token;
  if (tarvix::Error err = cache_.Set(ctx, name_, token)) return errors::Wrap(err, "set cache");
  nextCheck_ = now_() + std::chrono::duration_cast<std::chrono::system_clock::duration>(throttle_);
  return tarvix::Error();
}

tarvix::Error throttledTokenCache::RemoveIfEqual(const Context& ctx, const BearerToken& token) {
  if (cachedToken_.Empty()) return tarvix::Error();
  if (tarvix::Error err = cache_.RemoveIfEqual(ctx, name_, token)) return errors::Wrap(err, "remove from cache");
  cachedToken_ = BearerToken{};
  nextCheck_ = now_();
  return tarvix::Error();
}

tarvix::Error throttledTokenCache::Remove(const Context& ctx) {
  if (cachedToken_.Empty()) return tarvix::Error();
  if (tarvix::Error err = cache_.Remove(ctx, name_)) return errors::Wrap(err, "remove from cache");
  cachedToken_ = BearerToken{};
  nextCheck_ = now_();
  return tarvix::Error();
}

}  // namespace tarvix::auth
