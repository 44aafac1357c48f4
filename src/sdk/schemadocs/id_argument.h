// Whether the command of a method takes the resource ID as its argument.
//
// It does when the method's request gives the "--id" flag: a settable
// field named id whose path leaves no name prefix (through "spec" and the
// resource metadata only). The build records the answer in the service
// index, so the use line ("get [id]") is known without the descriptors.
#pragma once

namespace google::protobuf {
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::schemadocs {

// Output-only fields give no flags; updates leave out immutable fields and
// creates the identifier fields. Works on any pool whose field options
// carry the schema's field behaviours.
bool TakesIDArgument(const google::protobuf::MethodDescriptor& method);

}  // namespace tarvix::schemadocs
