// The schema as the shared area checks see it: every file the build
// compiled, found from the build's own descriptor set rather than listed by
// hand, and each file's descriptor as the program registers it.
//
// Every lookup of the checks goes through RegisteredFile, so a change in
// how or when the program registers schema files is made there alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class Descriptor;
class EnumDescriptor;
class FieldDescriptor;
class FileDescriptor;
class FileDescriptorProto;
class MethodDescriptor;
class OneofDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix::areas {

// Every schema file the build compiled (the files below public-proto and
// what they import), as protoc wrote them without their comments, each
// after its imports. Read once from the build's descriptor set; a set that
// cannot be read stops the test program.
const std::vector<const google::protobuf::FileDescriptorProto*>& SchemaFiles();

// Whether the file belongs to the product's API (package tarvix and below).
bool IsProductFile(const google::protobuf::FileDescriptorProto& file);

// The file as the program registers it; null when it is not registered.
const google::protobuf::FileDescriptor* RegisteredFile(std::string_view path);

// The full names of the services of the product files, in file order.
std::vector<std::string> SchemaServices();

// Elements by full name ("tarvix.compute.v1.InstanceSpec.hostname" for a
// field), through the registered file that declares them; null when the
// schema has no such element.
const google::protobuf::Descriptor* Message(std::string_view fullName);
const google::protobuf::EnumDescriptor* Enum(std::string_view fullName);
const google::protobuf::ServiceDescriptor* Service(std::string_view fullName);
const google::protobuf::MethodDescriptor* Method(std::string_view fullName);
const google::protobuf::FieldDescriptor* Field(std::string_view fullName);
const google::protobuf::OneofDescriptor* Oneof(std::string_view fullName);

}  // namespace tarvix::areas
