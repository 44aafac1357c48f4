// The deprecation details of a service as the command tree shows them.
#pragma once

#include <string>

namespace google::protobuf {
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix::schemadocs {

// The service's deprecation details as compact JSON in the schema's field
// names ({"description":...}, empty members left out); empty when the
// service has none.
std::string ServiceDeprecationDetailsJSON(const google::protobuf::ServiceDescriptor& service);

}  // namespace tarvix::schemadocs
