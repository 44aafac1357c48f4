// Which services and methods get an SDK client, and under which names. The
// client generator writes the clients by these rules, and the check of the
// generated clients reads them to know what to expect.
#pragma once

#include <optional>
#include <string>

namespace google::protobuf {
class MethodDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix::services {

// A service has a client when its schema gives it an address name; one
// without is never called from the SDK.
bool HasClient(const google::protobuf::ServiceDescriptor& service);

// The client interface's name: the service's, unless the table renames it.
std::string ClientInterfaceName(const google::protobuf::ServiceDescriptor& service);

// The client method that calls an API method: the method's name unless the
// table renames it; none for a method that the table leaves out of the
// client.
std::optional<std::string> ClientMethodName(const google::protobuf::MethodDescriptor& method);

}  // namespace tarvix::services
