// Operations of the v1alpha1 services, which still return the deprecated
// operation message: the same waiting as the v1 operations, plus the packed
// resource, without a progress tracker, and without service-error details
// on the error of a failed operation.
#pragma once

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/conn/client_conn.h"
#include "sdk/operations/operation_error.h"
#include "sdk/operations/unpack.h"
#include "sdk/operations/wait.h"
#include "sdk/pipeline/call.h"
#include "sdk/status/status.h"

namespace tarvix::common::v1alpha1 {
class GetOperationRequest;
class ListOperationsRequest;
class ListOperationsResponse;
class Operation;
}  // namespace tarvix::common::v1alpha1

namespace tarvix::alphaops {

using operations::HeaderMap;
using operations::Time;

inline constexpr char kGetOperationMethod[] = "/tarvix.common.v1alpha1.OperationService/Get";
inline constexpr char kListOperationsMethod[] = "/tarvix.common.v1alpha1.OperationService/List";

class OperationServiceClient {
 public:
  virtual ~OperationServiceClient() = default;
  virtual Result<std::shared_ptr<const common::v1alpha1::Operation>> Get(
      const Context& ctx, const common::v1alpha1::GetOperationRequest& req, const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<common::v1alpha1::ListOperationsResponse>> List(
      const Context& ctx, const common::v1alpha1::ListOperationsRequest& req,
      const pipeline::CallOptions& opts = {}) = 0;
};

std::shared_ptr<OperationServiceClient> NewOperationServiceClient(std::shared_ptr<conn::ClientConn> cc);

class Operation : public std::enable_shared_from_this<Operation> {
 public:
  struct unmarshalled {
    std::shared_ptr<const google::protobuf::Message> request;
    HeaderMap requestHeaders;
    std::shared_ptr<const google::protobuf::Message> resource;
    std::shared_ptr<const google::protobuf::Message> progressData;
  };

  Time CreatedAt() const;
  std::string CreatedBy() const;
  std::string Description() const;
  bool Done() const;
  std::optional<Time> FinishedAt() const;
  std::string ID() const;
  // As the v1 operation's Poll, through the v1alpha1 operation service.
  Result<std::shared_ptr<Operation>> Poll(const Context& ctx, const pipeline::CallOptions& opts = {});
  std::shared_ptr<const google::protobuf::Message> ProgressData() const;
  std::shared_ptr<const common::v1alpha1::Operation> Raw() const;
  std::shared_ptr<const google::protobuf::Message> Request() const;
  HeaderMap RequestHeaders() const;
  // The unpacked resource payload; null when there is none.
  std::shared_ptr<const google::protobuf::Message> Resource() const;
  std::string ResourceID() const;
  std::optional<status::Status> Status() const;
  bool Successful() const;
  Result<std::shared_ptr<Operation>> Wait(const Context& ctx, const pipeline::CallOptions& opts = {});
  Result<std::shared_ptr<Operation>> WaitWithTiming(const Context& ctx, const pipeline::CallOptions& opts,
                                                    const operations::WaitTiming& timing);

  Operation(std::shared_ptr<OperationServiceClient> service, std::shared_ptr<const common::v1alpha1::Operation> proto,
            std::shared_ptr<const unmarshalled> parts)
      : service_(std::move(service)), proto_(std::move(proto)), parts_(std::move(parts)) {}

 private:
  std::pair<std::shared_ptr<const common::v1alpha1::Operation>, std::shared_ptr<const unmarshalled>> current() const;

  std::shared_ptr<OperationServiceClient> service_;
  mutable std::shared_mutex mu_;
  std::shared_ptr<const common::v1alpha1::Operation> proto_;
  std::shared_ptr<const unmarshalled> parts_;
};

// The error of a failed operation, never with service-error details.
using Error = operations::OperationError<Operation>;

// Checks and unpacks msg (request, resource, progress data).
Result<std::shared_ptr<Operation>> Wrap(std::shared_ptr<const common::v1alpha1::Operation> msg,
                                        std::shared_ptr<OperationServiceClient> service);

// Nil for a successful operation, else an Error.
tarvix::Error NewError(const std::shared_ptr<Operation>& op);

}  // namespace tarvix::alphaops
