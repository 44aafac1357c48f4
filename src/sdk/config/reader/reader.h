// The SDK configuration reader: where the SDK gets its endpoint, credentials
// and parent and tenant IDs from. The profiles-file reader implements it; the
// SDK and the CLI use only this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/auth/bearer_token.h"
#include "sdk/iface/iface.h"
#include "sdk/logging/logger.h"

namespace tarvix::io {
class Writer;
}  // namespace tarvix::io

namespace tarvix::auth {
class Option;
}  // namespace tarvix::auth

namespace tarvix::config {

struct Config;
class Metrics;

// A reader option. Each kind of option is its own class; a reader applies
// the kinds it knows, in the order given, and passes over the rest.
class Option {
 public:
  virtual ~Option() = default;
};
using ReaderOption = std::shared_ptr<const Option>;

// The reader logs through logger.
class LoggerOption : public Option {
 public:
  explicit LoggerOption(sdklog::Logger logger) : logger(std::move(logger)) {}
  sdklog::Logger logger;
};

// Gives the SDK that the reader's credentials may call (token exchange for
// service accounts, federations and impersonation). The reader calls it only
// when it needs it, which is after the SDK has been built; before that it
// fails with "SDK is not initialized".
using DeferredClientFunc = std::function<Result<std::shared_ptr<iface::SDK>>()>;

class DeferredClientFuncOption : public Option {
 public:
  explicit DeferredClientFuncOption(DeferredClientFunc fn) : fn(std::move(fn)) {}
  DeferredClientFunc fn;
};

// The profiles file path, used as given (no tilde expansion).
class PathOption : public Option {
 public:
  explicit PathOption(std::string path) : path(std::move(path)) {}
  std::string path;
};

// The profile to select; the profile variable is then not read.
class ProfileNameOption : public Option {
 public:
  explicit ProfileNameOption(std::string name) : name(std::move(name)) {}
  std::string name;
};

// The OAuth client identifier of browser sign-in.
class ClientIDOption : public Option {
 public:
  explicit ClientIDOption(std::string clientID) : clientID(std::move(clientID)) {}
  std::string clientID;
};

// Options given to every token provider the reader builds (accumulate).
class AuthOptionsOption : public Option {
 public:
  explicit AuthOptionsOption(std::vector<std::shared_ptr<const auth::Option>> opts) : opts(std::move(opts)) {}
  std::vector<std::shared_ptr<const auth::Option>> opts;
};

// The service account to impersonate, overriding the profile's.
class ImpersonateOption : public Option {
 public:
  explicit ImpersonateOption(std::string serviceAccountID) : serviceAccountID(std::move(serviceAccountID)) {}
  std::string serviceAccountID;
};

// A configuration in memory, shared, used instead of the file.
class PreloadedConfigOption : public Option {
 public:
  explicit PreloadedConfigOption(std::shared_ptr<config::Config> config) : config(std::move(config)) {}
  std::shared_ptr<config::Config> config;
};

// The reader's metrics sink, also given to its token providers.
class MetricsOption : public Option {
 public:
  explicit MetricsOption(std::shared_ptr<config::Metrics> metrics) : metrics(std::move(metrics)) {}
  std::shared_ptr<config::Metrics> metrics;
};

ReaderOption WithLogger(sdklog::Logger logger);
ReaderOption WithDeferredClientFunc(DeferredClientFunc fn);
ReaderOption WithPath(std::string path);
ReaderOption WithProfileName(std::string name);
ReaderOption WithClientID(std::string clientID);
ReaderOption WithAuthOptions(std::vector<std::shared_ptr<const auth::Option>> opts);
ReaderOption WithImpersonate(std::string serviceAccountID);
// Browser sign-in writes its instructions to writer.
ReaderOption WithWriter(std::shared_ptr<io::Writer> writer);
// Browser sign-in only shows its link and never starts a browser.
ReaderOption WithoutBrowserOpen();
ReaderOption WithPreloadedConfig(std::shared_ptr<config::Config> config);
ReaderOption WithMetrics(std::shared_ptr<config::Metrics> metrics);

class ConfigInterface {
 public:
  virtual ~ConfigInterface() = default;
  // provider, or a provider that exchanges its tokens for those of the
  // service account to impersonate when one is configured.
  virtual Result<std::shared_ptr<auth::BearerTokener>> AddImpersonationIfSet(
      const Context& ctx, std::shared_ptr<auth::BearerTokener> provider) = 0;
  // The selected profile's name; empty before one is selected.
  virtual std::string CurrentProfileName() const = 0;
  // The endpoint set on the reader, else the profile's; may be empty.
  virtual std::string Endpoint() const = 0;
  // The selected profile's authentication type.
  virtual std::string GetAuthType() const = 0;
  // The configuration record, never null (empty before loading).
  virtual std::shared_ptr<config::Config> GetConfig() const = 0;
  // The path option, else the default path (kept once computed).
  virtual Result<std::string> GetConfigPath() = 0;
  // The credential provider of the environment or the profile; null when
  // calls go without credentials.
  virtual Result<std::shared_ptr<auth::BearerTokener>> GetCredentials(const Context& ctx) = 0;
  // Reads the file (unless preloaded) and selects the profile.
  virtual Error Load(const Context& ctx) = 0;
  // Loads the configuration unless it was loaded before.
  virtual Error LoadIfNeeded(const Context& ctx) = 0;
  virtual std::string ParentID() const = 0;
  // Applies opts in order, each overriding the setting it names.
  virtual void SetOptions(const std::vector<ReaderOption>& opts) = 0;
  virtual std::string TenantID() const = 0;
};

}  // namespace tarvix::config
