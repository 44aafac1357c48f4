#include "sdk/schemadocs/schema_pool.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "sdk/schemadocs/comment_index.h"
#include "sdk/schemadocs/index_format.h"
#include "sdk/schemadocs/name_index.h"
#include "sdk/schemadocs/schema_files.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

const NameIndex& Symbols() {
  static const NameIndex index = NameIndex::Load(EmbeddedSymbolIndex(), kSymbolIndexMagic);
  return index;
}

const SchemaFile* FindSchemaFile(std::string_view fileName) {
  const SchemaFile* begin = kSchemaFiles;
  const SchemaFile* end = kSchemaFiles + kSchemaFileCount;
  const SchemaFile* at = std::lower_bound(
      begin, end, fileName, [](const SchemaFile& f, std::string_view name) { return std::string_view(f.name) < name; });
  return at != end && std::string_view(at->name) == fileName ? at : nullptr;
}

// The generated pool without protobuf's own descriptor.proto built into
// it: the public accessor builds that large file on first call, and no
// lookup here needs it (a schema file that does builds it on demand).
const pb::DescriptorPool& Pool() { return *pb::DescriptorPool::internal_generated_pool(); }

// The schema files that declare only options: extensions of protobuf's
// option messages and the types of their values. The build leaves them out
// of the imports a schema file registers with it
// (cmake/TarvixProtoRegisterOnUse.cmake names the same files).
constexpr std::string_view kOptionFiles[] = {"buf/validate/validate.proto", "tarvix/annotations.proto"};

}  // namespace

bool DeclaresOptionsOnly(std::string_view fileName) {
  return std::find(std::begin(kOptionFiles), std::end(kOptionFiles), fileName) != std::end(kOptionFiles);
}

void RegisterOptionFiles() {
  for (std::string_view file : kOptionFiles) RegisterFile(file);
}

bool RegisterFile(std::string_view fileName) {
  const SchemaFile* file = FindSchemaFile(fileName);
  if (file == nullptr) return false;
  // Protobuf's own lazy path: registers the file and its imports once per
  // process, serialised with the registrations protobuf itself makes on
  // first use of a generated type, and builds the file's descriptors.
  pb::internal::AssignDescriptors(file->table);
  return true;
}

bool RegisterFileOf(std::string_view fullName) {
  // A nested element belongs to the file of the outermost name that a file
  // scopes: drop trailing components until the index knows the name.
  std::string_view name = fullName;
  while (!name.empty()) {
    if (std::optional<std::string_view> file = Symbols().Find(name)) return RegisterFile(*file);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) break;
    name = name.substr(0, dot);
  }
  return false;
}

std::vector<std::string> IndexedFiles() {
  std::vector<std::string> out;
  out.reserve(kSchemaFileCount);
  for (std::size_t i = 0; i < kSchemaFileCount; ++i) out.emplace_back(kSchemaFiles[i].name);
  return out;
}

bool IsFileRegistered(std::string_view fileName) {
  const SchemaFile* file = FindSchemaFile(fileName);
  return file != nullptr && file->table->is_initialized;
}

const pb::Descriptor* FindMessageType(std::string_view fullName) {
  RegisterFileOf(fullName);
  return Pool().FindMessageTypeByName(std::string(fullName));
}

const pb::EnumDescriptor* FindEnumType(std::string_view fullName) {
  RegisterFileOf(fullName);
  return Pool().FindEnumTypeByName(std::string(fullName));
}

const pb::ServiceDescriptor* FindService(std::string_view fullName) {
  RegisterFileOf(fullName);
  return Pool().FindServiceByName(std::string(fullName));
}

const pb::MethodDescriptor* FindMethod(std::string_view fullName) {
  RegisterFileOf(fullName);
  return Pool().FindMethodByName(std::string(fullName));
}

const pb::FileDescriptor* FindFile(std::string_view fileName) {
  // A file handed out whole may be walked through its imports.
  RegisterOptionFiles();
  RegisterFile(fileName);
  return Pool().FindFileByName(std::string(fileName));
}

bool InGeneratedPool(const pb::FileDescriptor& file) { return file.pool() == &Pool(); }

const pb::Message* GeneratedPrototype(const pb::Descriptor& type) {
  if (!InGeneratedPool(*type.file())) return nullptr;
  if (const SchemaFile* file = FindSchemaFile(type.file()->name())) {
    // The table lists its file's messages with their default instances, in
    // the same order; assigning it fills in the descriptors.
    pb::internal::AssignDescriptors(file->table);
    const pb::internal::DescriptorTable& table = *file->table;
    for (int i = 0; i < table.num_messages; ++i) {
      if (table.file_level_metadata[i].descriptor == &type) return table.default_instances[i];
    }
  }
  return pb::MessageFactory::generated_factory()->GetPrototype(&type);
}

const pb::Descriptor* FindAnyType(std::string_view typeURL) {
  std::string_view name = typeURL;
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return FindMessageType(name);
}

}  // namespace tarvix::schemadocs
