// What the engine reads from the schema's descriptors: names in command
// form, the family of a method, field behaviours, validation marks and
// comments.
#pragma once

#include <string>
#include <string_view>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class MethodDescriptor;
class OneofDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix::schemadocs {
struct MethodShape;
}  // namespace tarvix::schemadocs

namespace tarvix::engine {

// Flag names: "parent_id" → "parent-id", "expiresAt" → "expires-at" (a
// hyphen only between a lower-case letter or digit and a capital).
std::string KebabCase(std::string_view name);
// Method names, where a run of capitals is a word of its own:
// "ListInstancesByNVLInstanceGroup" → "list-instances-by-nvl-instance-group".
std::string MethodKebabCase(std::string_view name);
// "boot_disk" → "BootDisk"; "postgresql_config_16" → "PostgresqlConfig_16".
std::string UpperCamelCase(std::string_view name);

// The kind of generated command a method gets.
enum class Family {
  kRead,       // one call, the response printed
  kList,       // pages: --all, --interactive
  kOperation,  // returns an operation
  kUpdate,     // the method named Update (answering with an operation or a response)
};
Family FamilyOf(const google::protobuf::MethodDescriptor& method);
// The same when the output type's full name is known already: the output
// type's descriptor (often a file of its own) is then built only for a
// method named List.
Family FamilyOf(const google::protobuf::MethodDescriptor& method, std::string_view outputType);

// Which request fields give flags and which are read-only.
enum class MethodMode { kPlain, kCreate, kUpdate };
MethodMode ModeOf(const google::protobuf::MethodDescriptor& method);
// The method makes a resource of the kind its service serves (Create,
// CreateDefault, ...).
bool CreatesResource(const google::protobuf::MethodDescriptor& method);

bool ReturnsOperation(const google::protobuf::MethodDescriptor& method);
// The finished operation is the method's whole result: nothing to read back.
bool IsWithoutGet(const google::protobuf::MethodDescriptor& method);
bool ReturnsOperation(const schemadocs::MethodShape& method);
// The v1alpha1 services still return the older operation message.
bool ReturnsAlphaOperation(const google::protobuf::MethodDescriptor& method);
bool ReturnsAlphaOperation(const schemadocs::MethodShape& method);
// Methods whose name ends in "Aggregated": hidden, with the freshness header.
bool IsAggregated(const google::protobuf::MethodDescriptor& method);
bool IsAggregated(std::string_view methodName);

bool IsOutputOnly(const google::protobuf::FieldDescriptor& field);
bool IsImmutable(const google::protobuf::FieldDescriptor& field);
bool IsIdentifier(const google::protobuf::FieldDescriptor& field);
bool IsMeaningfulEmptyValue(const google::protobuf::FieldDescriptor& field);
// The validation rules mark the field, or the oneof, as required.
bool IsValidationRequired(const google::protobuf::FieldDescriptor& field);
bool IsValidationRequired(const google::protobuf::OneofDescriptor& oneof);
// The common resource metadata message.
bool IsResourceMetadata(const google::protobuf::Descriptor& message);

// The field's deprecation details as compact JSON ({"effectiveAt":...,
// "description":...,"descriptionCli":...}, empty keys left out); empty when
// the field has none.
std::string DeprecationDetailsJSON(const google::protobuf::FieldDescriptor& field);

// The leading comment of a schema element by its full name; empty when it
// has none or its file carries no comments.
std::string Comment(std::string_view fullName);

}  // namespace tarvix::engine
