// The client of the common operation service, on the connection of the
// service that owns the operations.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/conn/client_conn.h"

namespace tarvix::common::v1 {
// Forward declarations keep the generated protobuf header out of this one; code that builds a
// request or reads a reply must include it itself.
class GetOperationRequest;
class ListOperationsRequest;
class ListOperationsResponse;
class Operation;
}  // namespace tarvix::common::v1

namespace tarvix::operations {

// gRPC paths have the form /package.Service/Method and must match the names the server registers.
inline constexpr char kGetOperationMethod[] = "/tarvix.common.v1.OperationService/Get";
inline constexpr char kListOperationsMethod[] = "/tarvix.common.v1.OperationService/List";

// Operations depend on this interface alone, so tests can pass a scripted client. The default opts
// exist only on these declarations, and the overrides don't repeat them.
class OperationServiceClient {
 public:
  virtual ~OperationServiceClient() = default;
  virtual Result<std::shared_ptr<const common::v1::Operation>> Get(const Context& ctx,
                                                                   const common::v1::GetOperationRequest& req,
                                                                   const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<common::v1::ListOperationsResponse>> List(
      const Context& ctx, const common::v1::ListOperationsRequest& req, const pipeline::CallOptions& opts = {}) = 0;
};

std::shared_ptr<OperationServiceClient> NewOperationServiceClient(std::shared_ptr<conn::ClientConn> cc);

}  // namespace tarvix::operations
