// The small SDK interfaces that service clients and accessors take, so that
// a client can be built on the SDK or on anything else that resolves and
// dials.
#pragma once

#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/conn/address.h"
#include "sdk/conn/client_conn.h"
#include "sdk/logging/logger.h"

namespace tarvix::iface {

class SDK {
 public:
  virtual ~SDK() = default;
  virtual Error Close() = 0;
  virtual Result<std::shared_ptr<conn::ClientConn>> Dial(const Context& ctx, const conn::Address& address) = 0;
  virtual Result<conn::Address> Resolve(const Context& ctx, const conn::ServiceID& id) = 0;
};

class WithLogger {
 public:
  virtual ~WithLogger() = default;
  virtual sdklog::Logger GetLogger() const = 0;
};

// An SDK that also offers the configured parent and tenant IDs, which
// clients fill into requests that leave them empty.
class SDKWithParentID : public SDK, public WithLogger {
 public:
  virtual std::string ParentID() const = 0;
  virtual std::string TenantID() const = 0;
};

// Any SDK as an SDKWithParentID whose parent and tenant IDs are empty.
class SDKWithNoParentID : public SDKWithParentID {
 public:
  SDKWithNoParentID(std::shared_ptr<SDK> sdk, sdklog::Logger logger)
      : sdk_(std::move(sdk)), logger_(std::move(logger)) {}
  Error Close() override { return sdk_->Close(); }
  Result<std::shared_ptr<conn::ClientConn>> Dial(const Context& ctx, const conn::Address& address) override {
    return sdk_->Dial(ctx, address);
  }
  Result<conn::Address> Resolve(const Context& ctx, const conn::ServiceID& id) override {
    return sdk_->Resolve(ctx, id);
  }
  sdklog::Logger GetLogger() const override { return logger_; }
  std::string ParentID() const override { return ""; }
  std::string TenantID() const override { return ""; }

 private:
  std::shared_ptr<SDK> sdk_;
  sdklog::Logger logger_;
};

// sdk itself when it already offers SDKWithParentID, else sdk wrapped in
// SDKWithNoParentID (keeping its logger when it has one).
std::shared_ptr<SDKWithParentID> WrapSDK(std::shared_ptr<SDK> sdk);

}  // namespace tarvix::iface
