// The resource types of the platform IDs a field holds, from the schema's
// ID annotations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class FieldDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix::schemadocs {

// The types the field's own ID annotation names, or, for the identifier of
// a resource's metadata (which carries none), those of the ID that the
// service's Get takes. Empty: nothing fixes the shape of the field's IDs.
std::vector<std::string> IDFieldTypes(const google::protobuf::FieldDescriptor& field,
                                      const google::protobuf::ServiceDescriptor* service);

// The types of the resource the service serves, read from its Get; empty
// when it has none or the ID there carries no annotation.
std::vector<std::string> ServiceResourceTypes(const google::protobuf::ServiceDescriptor& service);

// Whether an ID annotation anywhere in the schema names the resource type
// ("computeinstance"; "*" is no type). A lookup in the build's index: no
// schema file is read.
bool IsSchemaIDKind(std::string_view type);

// Whether some resource of the schema has a parent of the type ("project"):
// its metadata names the type among its parent resources.
bool IsSchemaParentKind(std::string_view type);

}  // namespace tarvix::schemadocs
