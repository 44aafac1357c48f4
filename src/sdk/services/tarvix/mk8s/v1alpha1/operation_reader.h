// What the v1alpha1 managed Kubernetes clients share: they start and read
// operations of the deprecated v1alpha1 kind, through the operation service
// at the address of the client's own service.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::services::mk8s::v1alpha1 {

class OperationReader {
 public:
  virtual ~OperationReader() = default;
  virtual Result<std::shared_ptr<alphaops::Operation>> GetOperation(
      const Context& ctx, const ::tarvix::common::v1alpha1::GetOperationRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
  // The listed operations come back as the service sent them, unwrapped.
  virtual Result<std::shared_ptr<::tarvix::common::v1alpha1::ListOperationsResponse>> ListOperations(
      const Context& ctx, const ::tarvix::common::v1alpha1::ListOperationsRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
};

// The concrete client behind an interface that includes OperationReader.
template <class Interface>
class clientWithAlphaOperations : public compute::clientOf<Interface> {
 public:
  Result<std::shared_ptr<alphaops::Operation>> GetOperation(
      const Context& ctx, const ::tarvix::common::v1alpha1::GetOperationRequest& request,
      const pipeline::CallOptions& opts = {}) override {
    return this->client_.GetAlphaOperation(ctx, request, opts);
  }
  Result<std::shared_ptr<::tarvix::common::v1alpha1::ListOperationsResponse>> ListOperations(
      const Context& ctx, const ::tarvix::common::v1alpha1::ListOperationsRequest& request,
      const pipeline::CallOptions& opts = {}) override {
    return this->client_.ListAlphaOperations(ctx, request, opts);
  }

 protected:
  using compute::clientOf<Interface>::clientOf;
};

}  // namespace tarvix::services::mk8s::v1alpha1
