#include "sdk/config/reader/config_reader.h"

#include "base/env/env.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "sdk/auth/exchange/exchange_tokener.h"
#include "sdk/auth/federation/federation_tokener.h"
#include "sdk/auth/filecache/file_cached_tokener.h"
#include "sdk/auth/filecache/file_tokener.h"
#include "sdk/auth/imds/imds_tokener.h"
#include "sdk/auth/tokener/basic_tokeners.h"
#include "sdk/auth/tokener/cached_tokener.h"
#include "sdk/config/paths/paths.h"
#include "sdk/constants/constants.h"
#include "base/secrets/secret_registry.h"
#include "sdk/services/tarvix/iam/v1/services.h"

namespace tarvix::config {
namespace {

constexpr const char* kIncompleteServiceAccount =
    "incomplete service account configuration: provide either (service-account-id, "
    "federated-subject-credentials-file-path) OR (service-account-credentials-file-path) OR (service-account-id, "
    "public-key-id and one of private-key / private-key-file-path)";

std::string envValue(const std::string& name) {
  return std::string(text::TrimSpace(env::ProcessEnv()->Get(name)));
}

std::chrono::nanoseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
}

std::vector<sdklog::Attr> group(const std::string& key, const std::vector<sdklog::Attr>& members) {
  std::vector<sdklog::Attr> out;
  for (const auto& m : members) out.push_back({key + "." + m.key, m.value});
  return out;
}

}  // namespace

struct configReader::resolved {
  std::shared_ptr<auth::BearerTokener> tokener;
  std::string source;
  Error err;
};

ReaderOption WithWriter(std::shared_ptr<io::Writer> writer) {
  return WithAuthOptions({auth::WithFederationWriter(std::move(writer))});
}

ReaderOption WithoutBrowserOpen() { return WithAuthOptions({auth::WithFederationNoBrowserOpen()}); }

ExpandedAuthMetrics::ExpandedAuthMetrics(std::shared_ptr<auth::Metrics> authMetrics)
    : m_(authMetrics ? std::move(authMetrics) : std::make_shared<auth::DiscardMetrics>()) {}

configReader::configReader() : config_(std::make_shared<Config>()) {}

std::shared_ptr<ConfigInterface> NewConfigReader(const std::vector<ReaderOption>& opts) {
  auto reader = std::make_shared<configReader>();
  reader->SetOptions(opts);
  return reader;
}

void configReader::SetOptions(const std::vector<ReaderOption>& opts) {
  for (const auto& opt : opts) {
    const Option* o = opt.get();
    if (const auto* v = dynamic_cast<const LoggerOption*>(o)) {
      logger_ = v->logger;
    } else if (const auto* v = dynamic_cast<const DeferredClientFuncOption*>(o)) {
      deferredClientFunc_ = v->fn;
    } else if (const auto* v = dynamic_cast<const PathOption*>(o)) {
      path_ = v->path;
      pathGiven_ = !v->path.empty();
    } else if (const auto* v = dynamic_cast<const ProfileNameOption*>(o)) {
      profileName_ = v->name;
    } else if (const auto* v = dynamic_cast<const ClientIDOption*>(o)) {
      clientID_ = v->clientID;
    } else if (const auto* v = dynamic_cast<const AuthOptionsOption*>(o)) {
      tokenerOptions_.insert(tokenerOptions_.end(), v->opts.begin(), v->opts.end());
    } else if (const auto* v = dynamic_cast<const ImpersonateOption*>(o)) {
      impersonateServiceAccountID_ = v->serviceAccountID;
    } else if (const auto* v = dynamic_cast<const PreloadedConfigOption*>(o)) {
      if (v->config) {
        config_ = v->config;
        preloadedConfig_ = true;
      }
    } else if (const auto* v = dynamic_cast<const MetricsOption*>(o)) {
      metrics_ = v->metrics;
      tokenerOptions_.push_back(auth::WithMetrics(v->metrics));
    }
  }
}

Result<std::string> configReader::GetConfigPath() {
  if (!path_.empty()) return path_;
  auto path = GetDefaultConfigPath();
  if (!path.ok()) return errors::Wrap(path.error(), "get default config path");
  path_ = *path;
  return path_;
}

std::string configReader::Endpoint() const {
  if (!customEndpoint_.empty()) return customEndpoint_;
  return profile_ ? profile_->Endpoint : std::string();
}

Error configReader::LoadIfNeeded(const Context& ctx) {
  if (configParsed_) {
    logger_.Debug("configuration already loaded, skipping");
    return Error();
  }
  return Load(ctx);
}

Error configReader::Load(const Context& ctx) {
  const auto start = std::chrono::steady_clock::now();
  Error err = [&]() -> Error {
    if (preloadedConfig_) {
      logger_.Debug("config is preloaded, skipping file load");
    } else {
      TARVIX_RETURN_IF_ERROR(readFile(ctx));
    }
    if (customEndpoint_.empty()) {
      if (std::string endpoint = envValue(endpointEnv_); !endpoint.empty()) {
        customEndpoint_ = endpoint;
        logger_.Debug("will load custom endpoint from environment variable", {{"env", endpointEnv_}});
      }
    }
    if (!customEndpoint_.empty()) {
      logger_.Debug("overriding profile endpoint with custom endpoint", {{"endpoint", customEndpoint_}});
    }
    if (profileName_.empty()) {
      profileName_ = envValue(profileEnv_);
      if (!profileName_.empty()) logger_.Debug("will load profile from environment variable", {{"env", profileEnv_}});
    }
    Result<std::shared_ptr<Profile>> profile = std::shared_ptr<Profile>();
    if (!profileName_.empty()) {
      logger_.Debug("loading specified profile", {{"profile", profileName_}});
      profile = config_->GetProfile(profileName_);
    } else {
      logger_.Debug("no profile specified, loading default profile");
      profile = config_->GetDefaultProfile();
    }
    if (!profile.ok()) return profile.error();
    if (!*profile) return NewGetProfileError(errors::New("no profile found"), config_->Profiles);
    profile_ = *profile;
    logger_.Debug("loaded profile", group("profile", profile_->LogValue()));
    configParsed_ = true;
    return Error();
  }();
  if (metrics_) {
    metrics_->ConfigLoad(ctx, preloadedConfig_ ? "preloaded" : "file", err ? auth::kResultError : auth::kResultSuccess,
                         since(start));
  }
  return err;
}

Error configReader::readFile(const Context& ctx) {
  auto path = GetConfigPath();
  if (!path.ok()) return errors::Wrap(path.error(), "get config path");
  logger_.Debug("loading config", {{"path", *path}});
  // The file a user names is read as it is (a pipe included); the default
  // one only when it is a regular file, as a FIFO there would hold every
  // command.
  auto data = pathGiven_ ? fs::ReadFile(*path, kProfilesFileSizeLimit)
                         : fs::ReadRegularFile(*path, kProfilesFileSizeLimit);
  if (!data.ok()) {
    if (io::IsNotExist(data.error())) {
      if (setVMProfile(ctx)) {
        logger_.Debug("using virtual machine profile");
        return Error();
      }
      return NewMissingConfigError(data.error());
    }
    return configerror::NewError(data.error());
  }
  Config parsed;
  if (Error err = UnmarshalConfig(*data, parsed)) return configerror::NewError(errors::Wrap(err, "parse " + *path));
  config_->Default = parsed.Default;
  config_->Profiles = std::move(parsed.Profiles);
  config_->Document = std::move(parsed.Document);
  return Error();
}

bool configReader::setVMProfile(const Context& ctx) {
  const metadataProbe probe = metadataProbe_.withDefaults();
  auto profile = std::make_shared<Profile>();
  profile->Name = kVirtualProfileName;
  profile->Endpoint = std::string(constants::DefaultAPIEndpoint());
  if (probe.hasIMDSToken(logger_, ctx)) {
    profile->TokenEndpoint = probe.tokenEndpoint;
  } else if (probe.hasTokenFile()) {
    profile->TokenFile = probe.tokenFilePath;
  } else {
    return false;
  }
  config_->Default = kVirtualProfileName;
  config_->Profiles[kVirtualProfileName] = profile;
  profile_ = profile;
  return true;
}

auth::TokenerOptions configReader::allTokenerOptions() const {
  auth::TokenerOptions opts = {auth::WithLogger(logger_)};
  opts.insert(opts.end(), tokenerOptions_.begin(), tokenerOptions_.end());
  return opts;
}

Result<std::shared_ptr<auth::BearerTokener>> configReader::GetCredentials(const Context& ctx) {
  const auto start = std::chrono::steady_clock::now();
  resolved r = resolve(ctx);
  if (metrics_) {
    metrics_->CredentialsResolve(ctx, r.source, r.err ? auth::kResultError : auth::kResultSuccess, since(start));
  }
  if (r.err) return r.err;
  return r.tokener;
}

configReader::resolved configReader::resolve(const Context& ctx) {
  const Profile empty;
  const Profile& p = profile_ ? *profile_ : empty;
  if (std::string token = envValue(tokenEnv_); !token.empty()) {
    // Held as it is read: the records written before the first call
    // attaches it (the request's own) may quote it.
    secrets::HeldSecrets().Add(token);
    logger_.Debug("loading token from environment variable", {{"env", tokenEnv_}});
    return {auth::NewStaticTokener(token, allTokenerOptions()), "env", Error()};
  }
  if (!p.TokenFile.empty()) {
    logger_.Debug("using token from file", {{"file", p.TokenFile}});
    auto t = auth::NewFileTokener(p.TokenFile, fileRefreshPeriod_, allTokenerOptions());
    if (!t.ok()) {
      return {nullptr, "token-file", errors::WithMessage(t.error(), "create token file reader " + text::Quote(p.TokenFile) +
                                                                        ": " + t.error().Message())};
    }
    return {*t, "token-file", Error()};
  }
  if (!p.TokenEndpoint.empty()) {
    logger_.Debug("using token from imds", {{"endpoint", p.TokenEndpoint}});
    auto t = auth::NewIMDSTokenizer(p.TokenEndpoint, allTokenerOptions());
    if (!t.ok()) {
      return {nullptr, "imds", errors::WithMessage(t.error(), "create token endpoint reader " +
                                                                  text::Quote(p.TokenEndpoint) + ": " +
                                                                  t.error().Message())};
    }
    return {*t, "imds", Error()};
  }
  if (p.AuthType == kAuthTypeFederation) return federationChain();
  if (p.AuthType == kAuthTypeServiceAccount) return serviceAccountChain(ctx);
  return {nullptr, "unknown", configerror::NewError(errors::New("unsupported auth type: " + p.AuthType))};
}

configReader::resolved configReader::federationChain() {
  const Profile& p = *profile_;
  logger_.Debug("using federation authentication", {{"client_id", clientID_},
                                                    {"federation_endpoint", p.FederationEndpoint},
                                                    {"federation_id", p.FederationID},
                                                    {"profile", p.Name}});
  if (clientID_.empty()) return {nullptr, "federation", errors::New("missing client ID for federation auth")};
  const auto opts = allTokenerOptions();
  auto federation = auth::NewFederationTokener(clientID_, p.FederationEndpoint, p.FederationID, p.Name, opts);
  logger_.Debug("using file-cached federation tokener");
  auto cached = auth::NewFileCacheTokener(federation, opts);
  return {auth::NewInAppSyncTokener(cached), "federation", Error()};
}

namespace {

// The deferred SDK as the token exchange client.
auth::TokenExchangeClientFunc exchangeClientFunc(const DeferredClientFunc& fn) {
  if (!fn) return nullptr;
  return [fn]() -> Result<std::shared_ptr<auth::TokenExchangeServiceClient>> {
    auto sdk = fn();
    if (!sdk.ok()) return sdk.error();
    return services::iam::v1::Services(*sdk).TokenExchange();
  };
}

}  // namespace

configReader::resolved configReader::serviceAccountChain(const Context&) {
  const Profile& p = *profile_;
  const char* source = "service-account";
  logger_.Debug("using service account authentication",
                {{"service_account_id", p.ServiceAccountID},
                 {"public_key_id", p.PublicKeyID},
                 {"private_key_file_path", p.PrivateKeyFilePath},
                 {"service_account_credentials_file_path", p.ServiceAccountCredentialsFilePath},
                 {"federated_subject_credentials_file_path", p.FederatedSubjectCredentialsFilePath}});
  if (!deferredClientFunc_) return {nullptr, source, errors::New("deferred client function is not set")};
  const auto clientFunc = exchangeClientFunc(deferredClientFunc_);

  std::shared_ptr<auth::ExchangeTokenRequester> requester;
  std::string name, typ;
  const bool federated = !p.FederatedSubjectCredentialsFilePath.empty() && !p.ServiceAccountID.empty() &&
                         p.PublicKeyID.empty() && p.PrivateKey.empty() && p.PrivateKeyFilePath.empty() &&
                         p.ServiceAccountCredentialsFilePath.empty();
  if (federated) {
    requester = std::make_shared<auth::FederatedCredentialsTokenRequester>(
        p.ServiceAccountID,
        std::make_shared<auth::FileFederatedCredentialsReader>(p.FederatedSubjectCredentialsFilePath));
    name = "federated-credentials/" + p.ServiceAccountID + "/" + p.FederatedSubjectCredentialsFilePath;
    typ = "federated-credentials";
  } else {
    std::shared_ptr<auth::ServiceAccountReader> keySource;
    std::string accountID, keyID;
    if (!p.ServiceAccountCredentialsFilePath.empty()) {
      if (!p.ServiceAccountID.empty() || !p.PublicKeyID.empty()) {
        return {nullptr, source, errors::New(kIncompleteServiceAccount)};
      }
      if (!p.PrivateKey.empty() || !p.PrivateKeyFilePath.empty()) {
        logger_.Warn("ignoring inline parameters or file private key because service account credentials file is "
                     "provided");
      }
      auto parser = std::make_shared<auth::ServiceAccountCredentialsFileParser>(p.ServiceAccountCredentialsFilePath);
      auto subject = parser->SubjectCredentials();
      if (!subject.ok()) return {nullptr, source, errors::Wrap(subject.error(), "parse service account credentials file")};
      keySource = parser;
      accountID = subject->Subject;
      keyID = subject->KeyID;
    } else if (!p.PrivateKey.empty() && !p.PublicKeyID.empty() && !p.ServiceAccountID.empty()) {
      if (!p.PrivateKeyFilePath.empty()) logger_.Warn("ignoring file private key because inline private key is provided");
      keySource = std::make_shared<auth::PrivateKeyParser>(p.PrivateKey, p.PublicKeyID, p.ServiceAccountID);
      accountID = p.ServiceAccountID;
      keyID = p.PublicKeyID;
    } else if (!p.PrivateKeyFilePath.empty() && !p.PublicKeyID.empty() && !p.ServiceAccountID.empty()) {
      keySource = std::make_shared<auth::PrivateKeyFileParser>(p.PrivateKeyFilePath, p.PublicKeyID, p.ServiceAccountID);
      accountID = p.ServiceAccountID;
      keyID = p.PublicKeyID;
    } else {
      return {nullptr, source, errors::New(kIncompleteServiceAccount)};
    }
    requester = std::make_shared<auth::ServiceAccountExchangeTokenRequester>(
        std::make_shared<auth::CachedServiceAccount>(keySource), auth::SystemNow());
    name = "service-account/" + accountID + "/" + keyID;
    typ = "service-account";
  }
  auto exchange = std::make_shared<auth::ExchangeableBearerTokener>(requester, clientFunc, auth::SystemNow());
  const auto opts = allTokenerOptions();
  auth::ApplyOptions(exchange.get(), opts);
  auto named = auth::NewTypedNameWrapper(name, typ, exchange);
  if (!p.FederatedSubjectCredentialsFilePath.empty() && name.rfind("federated-credentials/", 0) != 0) {
    logger_.Warn("federated subject credentials file is ignored because key-based credentials are used");
  }
  logger_.Debug("using file-cached service account tokener");
  return {auth::NewFileCacheTokener(named, opts), source, Error()};
}

Result<std::shared_ptr<auth::BearerTokener>> configReader::AddImpersonationIfSet(
    const Context&, std::shared_ptr<auth::BearerTokener> tokener) {
  if (!tokener) return tokener;
  std::string target = impersonateServiceAccountID_;
  if (target.empty() && profile_) target = profile_->ImpersonateServiceAccountID;
  if (target.empty()) return tokener;
  logger_.Debug("impersonating service account", {{"service_account_id", target}});
  auto impersonated = std::make_shared<auth::ExchangeImpersonatedBearerTokener>(
      target, tokener, exchangeClientFunc(deferredClientFunc_), auth::SystemNow());
  return std::shared_ptr<auth::BearerTokener>(auth::NewCachedTokener(impersonated, allTokenerOptions()));
}

}  // namespace tarvix::config
