/*
 * Sends Get and List for operations over a shared connection, with one unary call for each method.
 * The client keeps no state besides that connection, which it holds alive for as long as it exists
 * itself.
 */
#include "sdk/operations/operation_service.h"

#include "tarvix/common/v1/operation_service.pb.h"

namespace tarvix::operations {
namespace {

class operationServiceClient : public OperationServiceClient {
 public:
  explicit operationServiceClient(std::shared_ptr<conn::ClientConn> cc) : cc_(std::move(cc)) {}

  Result<std::shared_ptr<const common::v1::Operation>> Get(const Context& ctx,
                                                           const common::v1::GetOperationRequest& req,
                                                           const pipeline::CallOptions& opts) override {
    // Invoke fills the reply in place, so it has to exist before the call. On an error the macro
    // returns first and the reply is dropped, so callers never see a partly filled message.
    auto reply = std::make_shared<common::v1::Operation>();
    TARVIX_RETURN_IF_ERROR(cc_->Invoke(ctx, kGetOperationMethod, req, *reply, opts));
    // Converts to a pointer to const, since operations share this message between readers.
    return std::shared_ptr<const common::v1::Operation>(std::move(reply));
  }

  Result<std::shared_ptr<common::v1::ListOperationsResponse>> List(const Context& ctx,
                                                                   const common::v1::ListOperationsRequest& req,
                                                                   const pipeline::CallOptions& opts) override {
    auto reply = std::make_shared<common::v1::ListOperationsResponse>();
    TARVIX_RETURN_IF_ERROR(cc_->Invoke(ctx, kListOperationsMethod, req, *reply, opts));
    return reply;
  }

 private:
  std::shared_ptr<conn::ClientConn> cc_;
};

}  // namespace

std::shared_ptr<OperationServiceClient> NewOperationServiceClient(std::shared_ptr<conn::ClientConn> cc) {
  return std::make_shared<operationServiceClient>(std::move(cc));
}

}  // namespace tarvix::operations
