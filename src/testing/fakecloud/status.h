// gRPC statuses with packed details, as the platform's services send them.
#pragma once

#include <grpcpp/support/status.h>

#include <memory>
#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}
namespace google::rpc {
class Status;
}

namespace tarvix::fakecloud {

using Details = std::vector<std::shared_ptr<const google::protobuf::Message>>;

// The google.rpc.Status of a code, a message and details packed as Any.
google::rpc::Status RPCStatus(grpc::StatusCode code, const std::string& message, const Details& details);

// A gRPC status whose details travel in "grpc-status-details-bin".
grpc::Status StatusWithDetails(grpc::StatusCode code, const std::string& message, const Details& details);

// A status of the code with a tarvix.common.v1.ServiceError detail naming
// the service and the resource, for the failures the fake finds itself.
grpc::Status ResourceNotFound(const std::string& service, const std::string& resourceID);
grpc::Status ResourceAlreadyExists(const std::string& service, const std::string& resourceID);

}  // namespace tarvix::fakecloud
