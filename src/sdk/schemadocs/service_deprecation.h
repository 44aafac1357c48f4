// The deprecation details of services and methods as the command tree shows
// them.
#pragma once

#include <string>

namespace google::protobuf {
class MethodDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix {
class DeprecationDetails;
}  // namespace tarvix

namespace tarvix::schemadocs {

// Details as the commands' "deprecation_details" annotation holds them:
// compact JSON {"effectiveAt":...,"description":...,"descriptionCli":...},
// empty members left out.
std::string DeprecationDetailsJSON(const tarvix::DeprecationDetails& details);

// The service's deprecation details in that form; empty when it has none.
std::string ServiceDeprecationDetailsJSON(const google::protobuf::ServiceDescriptor& service);

// The method's deprecation details in that form; empty when it has none.
std::string MethodDeprecationDetailsJSON(const google::protobuf::MethodDescriptor& method);

}  // namespace tarvix::schemadocs
