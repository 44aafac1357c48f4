// Calls of a generated command's service built from its descriptor alone:
// the method path, fresh request and response messages, one unary call, and
// the service's Get by resource ID.
#pragma once

#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace google::protobuf {
class Descriptor;
class Message;
class MethodDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf
namespace tarvix::common::v1 {
class Operation;
}  // namespace tarvix::common::v1
namespace tarvix::common::v1alpha1 {
class Operation;
}  // namespace tarvix::common::v1alpha1
namespace tarvix::services {
class ServiceClient;
}  // namespace tarvix::services
namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::opending {

// A service and the Get method that reads one of its resources by ID.
struct ServiceInfo {
  const google::protobuf::ServiceDescriptor* service = nullptr;
  // "Get" whose request has a text field `id`; null when the service has
  // none, and then nothing is ever re-read.
  const google::protobuf::MethodDescriptor* get = nullptr;
};

ServiceInfo DescribeService(const google::protobuf::ServiceDescriptor& service);

// A client of the named service over the SDK of the dependency bundle; an
// InternalError when the run has no SDK (the assistant asked to skip it).
Result<services::ServiceClient> ClientFromDeps(const cli::Deps& deps, const std::string& service);

// The method named name, or null.
const google::protobuf::MethodDescriptor* FindMethod(const google::protobuf::ServiceDescriptor& service,
                                                     const std::string& name);

// "/tarvix.compute.v1.InstanceService/Get".
std::string MethodPath(const google::protobuf::MethodDescriptor& method);

// A new empty message of the type; null for a type without a prototype.
std::unique_ptr<google::protobuf::Message> NewMessage(const google::protobuf::Descriptor* type);

// One call of the method with the request (which the client may fill in
// place); the response or the call's error unchanged.
Result<std::unique_ptr<google::protobuf::Message>> Call(const Context& ctx, const services::ServiceClient& client,
                                                        const google::protobuf::MethodDescriptor& method,
                                                        google::protobuf::Message& request);

// The resource of the ID, read with get (a request holding only `id`).
Result<std::unique_ptr<google::protobuf::Message>> GetByID(const Context& ctx, const services::ServiceClient& client,
                                                           const google::protobuf::MethodDescriptor& get,
                                                           const std::string& id);

// The operation was started by a delete: its request is a Delete…Request.
// A finished delete has no resource left to read.
bool IsDeleteOperation(const common::v1::Operation& op);
bool IsDeleteOperation(const common::v1alpha1::Operation& op);

}  // namespace tarvix::opending
