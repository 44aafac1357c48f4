// Lookups by name in protobuf's generated pool, with each schema file
// registered when it is first needed.
//
// The schema files do not register themselves at program start: that parses
// every linked file, and start-up would grow with the schema. Protobuf
// registers a file by itself on the first reflection use of one of its
// generated types; a lookup by name has no type to start from, so it goes
// through here. The build's index of the names each file declares gives the
// file, which is registered with its imports (but those that declare
// only options) before the pool is asked.
// Names outside the indexed schema (test schemas of test programs, which
// register themselves at start) are looked up as they are.
//
// Every lookup by name in the generated pool uses these: of a message, enum,
// service, method or file, of an element's full name, and of a
// google.protobuf.Any type (for JSON and text format see any_types.h).
// Safe to call from several threads.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvix::schemadocs {

// Registers the schema file that declares the element with this full name
// (a message, enum, enum value, service, method, field, oneof or extension;
// "tarvix.compute.v1.Instance.spec" is declared by the file that declares
// "tarvix.compute.v1.Instance"), with everything it imports but the files
// that declare only options. False when no indexed file declares it.
bool RegisterFileOf(std::string_view fullName);

// The same for a file by its name ("tarvix/compute/v1/instance.proto").
bool RegisterFile(std::string_view fileName);

// Whether the schema file declares only options (extensions of protobuf's
// option messages and the types of their values). A schema file's
// descriptors never refer to the types of such a file, and registering a
// file leaves it out: parsing it with every file would cost each run that
// reads a schema. The options themselves are read through the generated
// option types. Reading options by reflection, as protobuf's own JSON type
// resolver does for every type it converts, needs their extensions known:
// RegisterOptionFiles registers such files first (FindFile does, and the
// JSON functions of any_types.h before they fall back on that resolver).
bool DeclaresOptionsOnly(std::string_view fileName);
void RegisterOptionFiles();

// The names of all indexed schema files, in name order.
std::vector<std::string> IndexedFiles();

// Whether the indexed file is registered with the generated pool (for tests
// and measurements; false for a file outside the index).
bool IsFileRegistered(std::string_view fileName);

// The element of the generated pool with this full name, or null.
const google::protobuf::Descriptor* FindMessageType(std::string_view fullName);
const google::protobuf::EnumDescriptor* FindEnumType(std::string_view fullName);
const google::protobuf::ServiceDescriptor* FindService(std::string_view fullName);
const google::protobuf::MethodDescriptor* FindMethod(std::string_view fullName);
const google::protobuf::FileDescriptor* FindFile(std::string_view fileName);

// Whether the file is one of the generated pool's. Comparing with
// DescriptorPool::generated_pool() instead would build protobuf's own
// descriptor.proto into the pool on first use.
bool InGeneratedPool(const google::protobuf::FileDescriptor& file);

// The default instance of a generated message type (what the generated
// message factory gives), or null for a type outside the generated pool.
// For a type of an indexed file it is found in that file's own table: the
// factory would first ask the public pool accessor, which builds
// descriptor.proto into the pool.
const google::protobuf::Message* GeneratedPrototype(const google::protobuf::Descriptor& type);

// The message type that a google.protobuf.Any type URL names (the name after
// the last "/", or the whole URL without one), or null.
const google::protobuf::Descriptor* FindAnyType(std::string_view typeURL);

}  // namespace tarvix::schemadocs
