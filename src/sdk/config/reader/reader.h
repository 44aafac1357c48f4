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

namespace tarvix::config {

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

ReaderOption WithLogger(sdklog::Logger logger);
ReaderOption WithDeferredClientFunc(DeferredClientFunc fn);

class ConfigInterface {
 public:
  virtual ~ConfigInterface() = default;
  // Applies opts in order, each overriding the setting it names.
  virtual void SetOptions(const std::vector<ReaderOption>& opts) = 0;
  // Loads the configuration unless it was loaded before.
  virtual Error LoadIfNeeded(const Context& ctx) = 0;
  // The selected profile's name; empty before one is selected.
  virtual std::string CurrentProfileName() const = 0;
  // The endpoint set on the reader, else the profile's; may be empty.
  virtual std::string Endpoint() const = 0;
  // The credential provider of the environment or the profile; null when
  // calls go without credentials.
  virtual Result<std::shared_ptr<auth::BearerTokener>> GetCredentials(const Context& ctx) = 0;
  virtual std::string ParentID() const = 0;
  virtual std::string TenantID() const = 0;
  // provider, or a provider that exchanges its tokens for those of the
  // service account to impersonate when one is configured.
  virtual Result<std::shared_ptr<auth::BearerTokener>> AddImpersonationIfSet(
      const Context& ctx, std::shared_ptr<auth::BearerTokener> provider) = 0;
};

}  // namespace tarvix::config
