// The SDK handle: resolves service addresses, dials one connection per
// address with the call pipeline on it, supplies bearer tokens and the
// configured parent and tenant IDs. One per invocation.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/env/env.h"
#include "base/errors/errors.h"
#include "sdk/auth/bearer_token.h"
#include "sdk/conn/dialer.h"
#include "sdk/conn/resolver.h"
#include "sdk/iface/iface.h"
#include "sdk/options.h"

namespace tarvix::sdk {

class SDK : public iface::SDKWithParentID {
 public:
  // Fails, building nothing, with the option errors ("zero timeout
  // provided", ...), the keepalive environment errors, "load config: …",
  // "get credentials: …" or "impersonate token: …".
  static Result<std::shared_ptr<SDK>> New(const tarvix::Context& ctx, std::vector<Option> opts);
  // The same with the environment given (keepalive settings).
  static Result<std::shared_ptr<SDK>> New(const tarvix::Context& ctx, std::vector<Option> opts, const env::Env& env);

  // Closes once: every close hook runs (their failures joined) and the
  // SDK's context is cancelled. Later calls do nothing.
  Error Close() override;

  Result<auth::BearerToken> BearerToken(const tarvix::Context& ctx);
  // The SDK's own context, cancelled by Close.
  const tarvix::Context& Context() const { return ctx_; }
  sdklog::Logger GetLogger() const override { return logger_; }
  std::string ParentID() const override { return parentID_; }
  std::string TenantID() const override { return tenantID_; }

  Result<conn::Address> Resolve(const tarvix::Context& ctx, const conn::ServiceID& id) override;
  Result<std::shared_ptr<conn::ClientConn>> Dial(const tarvix::Context& ctx, const conn::Address& address) override;

  // The endpoint in use, with its port.
  const std::string& Endpoint() const { return endpoint_; }

  SDK(const SDK&) = delete;
  SDK& operator=(const SDK&) = delete;

 private:
  SDK() = default;

  tarvix::Context ctx_;
  CancelFunc cancel_;
  std::shared_ptr<const conn::Resolver> resolver_;
  std::shared_ptr<conn::Dialer> dialer_;
  std::shared_ptr<auth::BearerTokener> tokener_;
  std::vector<std::function<Error()>> closes_;
  std::atomic<bool> isClosed_{false};
  std::string parentID_;
  std::string tenantID_;
  sdklog::Logger logger_;
  std::string endpoint_;
};

// The endpoint with ":443" added when it holds no colon.
std::string ensurePort(std::string_view endpoint);

}  // namespace tarvix::sdk
