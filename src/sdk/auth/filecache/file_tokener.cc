#include "sdk/auth/filecache/file_tokener.h"

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/text/strings.h"
#include "sdk/config/paths/paths.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::auth {
namespace {

std::chrono::nanoseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace

Result<std::shared_ptr<fileTokener>> newFileTokener(const std::string& path) {
  auto expanded = config::ExpandHomeDir(path);
  if (!expanded.ok()) return errors::Wrap(expanded.error(), "expand home");
  return std::make_shared<fileTokener>(*expanded);
}

Result<std::shared_ptr<FileTokener>> NewFileTokener(const std::string& path, std::chrono::nanoseconds refreshPeriod,
                                                    const TokenerOptions& opts) {
  auto inner = newFileTokener(path);
  if (!inner.ok()) return inner.error();
  auto t = std::make_shared<FileTokener>(*inner, refreshPeriod);
  ApplyOptions(t.get(), opts);
  // The token the file holds now is held before the first call reads it
  // again to send it: the records written before then may quote it. A file
  // that cannot be read fails that call, as it always did.
  (void)(*inner)->read();
  return t;
}

Result<auth::BearerToken> fileTokener::read() const {
  auto data = fs::ReadFile(path_, io::kSmallFileSizeLimit);
  if (!data.ok()) return errors::Wrap(data.error(), "read file");
  std::string token(text::TrimSpace(*data));
  // Held as it is read, whatever follows: a refusal of its text names the
  // file, not the token.
  secrets::HeldSecrets().Add(token);
  if (token.find('\n') != std::string::npos) {
    return errors::New("invalid token file: " + path_ + " contains newline");
  }
  return auth::BearerToken{std::move(token), {}};
}

Result<auth::BearerToken> fileTokener::BearerToken(const Context& ctx) {
  const auto start = std::chrono::steady_clock::now();
  auto token = read();
  if (!token.ok()) {
    metrics_.tokenAcquireError(ctx, this, since(start), 0);
  } else {
    metrics_.tokenAcquireSuccess(ctx, this, since(start), 0, *token, std::chrono::system_clock::now());
  }
  return token;
}

tarvix::Error fileTokener::HandleError(const Context& ctx, const auth::BearerToken& failed, const tarvix::Error& err) {
  auto token = BearerToken(ctx);
  if (!token.ok()) return errors::Join({token.error(), err});
  if (token->Token == failed.Token) return err;
  return tarvix::Error();
}

Result<auth::BearerToken> FileTokener::BearerToken(const Context& ctx) {
  uint64_t generation = 0;
  {
    std::shared_lock lock(mu_);
    generation = generation_;
    if (token_ && (refreshPeriod_ == std::chrono::nanoseconds::zero() ||
                   std::chrono::steady_clock::now() <= refreshAt_)) {
      metrics_.cacheHit(ctx, this);
      return *token_;
    }
  }
  auto token = tokener_->BearerToken(ctx);
  if (!token.ok()) {
    metrics_.cacheMiss(ctx, this, kResultError);
    return token;
  }
  {
    std::unique_lock lock(mu_);
    // A read that overlapped an invalidation or another store is not kept.
    if (generation_ == generation) {
      token_ = *token;
      refreshAt_ = std::chrono::steady_clock::now() + refreshPeriod_;
      ++generation_;
    }
  }
  metrics_.cacheMiss(ctx, this, kResultSuccess);
  return token;
}

tarvix::Error FileTokener::HandleError(const Context& ctx, const auth::BearerToken& token, const tarvix::Error& err) {
  {
    std::unique_lock lock(mu_);
    token_.reset();
    refreshAt_ = {};
    ++generation_;
  }
  metrics_.cacheInvalidate(ctx, this);
  return tokener_->HandleError(ctx, token, err);
}

void FileTokener::SetMetrics(std::shared_ptr<Metrics> metrics) {
  metrics_.Store(metrics);
  tokener_->SetMetrics(metrics);
}

LogGroup FileTokener::LogValue() const {
  LogGroup group = {{"type", "FileTokener"}};
  AppendObject(group, "tokener", tokener_.get());
  return group;
}

}  // namespace tarvix::auth
