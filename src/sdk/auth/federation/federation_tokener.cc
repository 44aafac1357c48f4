/*
 * Turns a browser sign-in into a bearer token. BearerToken runs federation::Authorize under a
 * deadline, derives the expiry from the moment the sign-in began, and reports the outcome to
 * metrics and the log. The options find a FederationTokener inside a stack of wrappers and change
 * its writer or browser setting, so they have to be applied before the sign-in they should affect.
 * Nothing here caches or serializes: two calls at once start two sign-ins.
 */
#include "sdk/auth/federation/federation_tokener.h"

#include "base/text/rfc3339.h"
#include "sdk/auth/federation/authorize.h"
#include "sdk/auth/tokener/token_display.h"

namespace tarvix::auth {
namespace {

class federationWriterOption : public Option {
 public:
  explicit federationWriterOption(std::shared_ptr<io::Writer> writer) : writer_(std::move(writer)) {}
  void apply(BearerTokener* tokener) const override {
    // The callback answers whether it found its target: false for a wrapper or another kind of
    // tokener, true once the setting is applied. That lets one option work both on a bare
    // FederationTokener and on one under a file cache.
    applyToTokenerOrWrapped(tokener, [this](BearerTokener* t) {
      auto* f = dynamic_cast<FederationTokener*>(t);
      if (f == nullptr) return false;
      f->setWriter(writer_);
      return true;
    });
  }

 private:
  std::shared_ptr<io::Writer> writer_;
};

class federationNoBrowserOpenOption : public Option {
 public:
  void apply(BearerTokener* tokener) const override {
    applyToTokenerOrWrapped(tokener, [](BearerTokener* t) {
      auto* f = dynamic_cast<FederationTokener*>(t);
      if (f == nullptr) return false;
      f->setNoBrowserOpen(true);
      return true;
    });
  }
};

std::string timeText(std::chrono::system_clock::time_point t) {
  // The tick of system_clock differs between platforms, so the time is brought to nanoseconds
  // before formatting.
  return text::FormatRFC3339Nano(std::chrono::time_point_cast<std::chrono::nanoseconds>(t));
}

}  // namespace

FederationTokener::FederationTokener(std::string clientID, std::string federationEndpoint, std::string federationID,
                                     std::string profileName)
    : clientID_(std::move(clientID)),
      federationID_(std::move(federationID)),
      federationEndpoint_(std::move(federationEndpoint)),
      profileName_(std::move(profileName)) {
  // Runs in the body, when all members are initialized, so the logger has its attributes even if
  // no option is ever applied.
  applyLoggerAttributes();
}

std::shared_ptr<FederationTokener> NewFederationTokener(const std::string& clientID,
                                                        const std::string& federationEndpoint,
                                                        const std::string& federationID,
                                                        const std::string& profileName, const TokenerOptions& opts) {
  auto t = std::make_shared<FederationTokener>(clientID, federationEndpoint, federationID, profileName);
  // Options run on the finished object, and those that change the writer or browser setting
  // rebuild the logger attributes through their setters.
  ApplyOptions(t.get(), opts);
  return t;
}

TokenerOption WithFederationWriter(std::shared_ptr<io::Writer> writer) {
  return std::make_shared<federationWriterOption>(std::move(writer));
}

TokenerOption WithFederationNoBrowserOpen() { return std::make_shared<federationNoBrowserOpenOption>(); }

std::string FederationTokener::Name() const {
  return "federation/" + federationEndpoint_ + "/" + federationID_ + "/" + profileName_;
}

void FederationTokener::SetLogger(sdklog::Logger logger) {
  // The plain logger is kept apart from the decorated one, because the attributes are rebuilt from
  // it whenever a setting changes.
  baseLogger_ = std::move(logger);
  applyLoggerAttributes();
}

// The attributes are set once from the values in force, so a later option
// replaces them instead of adding a second copy.
void FederationTokener::applyLoggerAttributes() {
  logger_ = baseLogger_.With({{"name", "federation_token"},
                              {"federation_endpoint", federationEndpoint_},
                              {"federation_id", federationID_},
                              {"profile_name", profileName_},
                              {"client_id", clientID_},
                              {"no_browser_open", noBrowserOpen_ ? "true" : "false"}});
}

LogGroup FederationTokener::LogValue() const {
  return {{"type", "FederationTokener"},
          {"client_id", clientID_},
          {"federation_id", federationID_},
          {"endpoint", federationEndpoint_},
          {"profile", profileName_}};
}

Result<BearerToken> FederationTokener::BearerToken(const Context& ctx) {
  // The derived context bounds this sign-in alone. The caller's ctx stays usable afterwards and is
  // the one given to metrics, since signInCtx is already cancelled by then.
  auto [signInCtx, cancel] = ctx.WithTimeout(authTimeout_);
  // Taken before Authorize because the expiry counts from here. With expiresIn at 3600 and a
  // sign-in of 40 seconds, the token has 3560 seconds left when it is returned; counting from the
  // finish would claim 40 seconds too many.
  const auto start = std::chrono::system_clock::now();
  federation::AuthorizeOptions options;
  options.writer = writer_;
  options.noBrowserOpen = noBrowserOpen_;
  auto result = federation::Authorize(signInCtx, clientID_, federationEndpoint_, federationID_, logger_, options);
  // Called before the result is examined, so the success and failure paths both release the
  // timeout.
  cancel();
  const auto finish = std::chrono::system_clock::now();
  const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(finish - start);
  if (!result.ok()) {
    metrics_.tokenAcquireError(ctx, this, took, 0);
    return errors::Wrap(result.error(), "authorize");
  }
  // The time the person spent in the browser counts against the lifetime.
  auth::BearerToken token{result->accessToken, start + std::chrono::seconds(result->expiresIn)};
  metrics_.tokenAcquireSuccess(ctx, this, took, 0, token, finish);
  logger_.Debug("federation token received", {{"token", TokenString(token)},
                                               {"start_time", timeText(start)},
                                               {"finish_time", timeText(finish)},
                                               {"acquisition_duration", std::to_string(took.count()) + "ns"},
                                               {"expires_at", ExpiryText(token)}});
  return token;
}

}  // namespace tarvix::auth
