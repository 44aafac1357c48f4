// What every compute client shares: the generic service client it is sugar
// over, and the two operation readers of services whose calls start
// operations. Header-only so that the v1 and v2 packages share it without a
// library between them.
#pragma once

#include <memory>
#include <utility>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/iface/iface.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/client.h"

namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations

namespace tarvix::services::compute {

// The operation readers of a service whose calls return operations. Both
// reach the operation service at the address of the client's own service.
class OperationReader {
 public:
  virtual ~OperationReader() = default;
  virtual Result<std::shared_ptr<operations::Operation>> GetOperation(
      const Context& ctx, const ::tarvix::common::v1::GetOperationRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<::tarvix::common::v1::ListOperationsResponse>> ListOperations(
      const Context& ctx, const ::tarvix::common::v1::ListOperationsRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
};

// The concrete client behind an interface: nothing but the generic client
// over the wrapped SDK.
template <class Interface>
class clientOf : public Interface {
 protected:
  clientOf(std::shared_ptr<iface::SDK> sdk, conn::ServiceID id) : client_(std::move(sdk), std::move(id)) {}
  ServiceClient client_;
};

// The same, for an interface that includes OperationReader.
template <class Interface>
class clientWithOperations : public clientOf<Interface> {
 public:
  Result<std::shared_ptr<operations::Operation>> GetOperation(const Context& ctx,
                                                              const ::tarvix::common::v1::GetOperationRequest& request,
                                                              const pipeline::CallOptions& opts = {}) override {
    return this->client_.GetOperation(ctx, request, opts);
  }
  Result<std::shared_ptr<::tarvix::common::v1::ListOperationsResponse>> ListOperations(
      const Context& ctx, const ::tarvix::common::v1::ListOperationsRequest& request,
      const pipeline::CallOptions& opts = {}) override {
    return this->client_.ListOperations(ctx, request, opts);
  }

 protected:
  using clientOf<Interface>::clientOf;
};

}  // namespace tarvix::services::compute
