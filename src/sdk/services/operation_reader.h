// The operation readers of a service whose methods return operations. Both
// reach the operation service at the address of the client's own service,
// so an operation is always read where it was started.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"

namespace tarvix::common::v1 {
class GetOperationRequest;
class ListOperationsRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1
namespace tarvix::common::v1alpha1 {
class GetOperationRequest;
class ListOperationsRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1alpha1
namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations
namespace tarvix::alphaops {
class Operation;
}  // namespace tarvix::alphaops

namespace tarvix::services {

// Services whose methods return the common v1 operation.
class OperationReader {
 public:
  virtual ~OperationReader() = default;
  virtual Result<std::shared_ptr<operations::Operation>> GetOperation(const Context& ctx,
                                                                      const common::v1::GetOperationRequest& request,
                                                                      const pipeline::CallOptions& opts = {}) = 0;
  // The listed operations come back as the service sent them, unwrapped.
  virtual Result<std::shared_ptr<common::v1::ListOperationsResponse>> ListOperations(
      const Context& ctx, const common::v1::ListOperationsRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
};

// Services whose methods return the v1alpha1 operation.
class AlphaOperationReader {
 public:
  virtual ~AlphaOperationReader() = default;
  virtual Result<std::shared_ptr<alphaops::Operation>> GetOperation(
      const Context& ctx, const common::v1alpha1::GetOperationRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
  // The listed operations come back as the service sent them, unwrapped.
  virtual Result<std::shared_ptr<common::v1alpha1::ListOperationsResponse>> ListOperations(
      const Context& ctx, const common::v1alpha1::ListOperationsRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services
