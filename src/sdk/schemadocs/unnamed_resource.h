// Whether a method answers with a resource that has no name (its output
// type carries the UNNAMED resource behaviour). The build records the answer
// in the service index, so a command learns whether its service's resources
// are named without building the files of every output type.
#pragma once

namespace google::protobuf {
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::schemadocs {

// Works on any pool whose message options carry the schema's resource
// behaviours.
bool ReturnsUnnamedResource(const google::protobuf::MethodDescriptor& method);

}  // namespace tarvix::schemadocs
