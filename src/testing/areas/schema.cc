/*
 * Reads the descriptor set the build wrote and answers lookups by full name with descriptors from
 * the program's own pool. TheSchema parses the set once and keeps an index from declared name to
 * file path; DeclaringFile takes the path from it and passes it to RegisteredFile. Message, Enum
 * and Service then search that file's pool, while Method, Field and Oneof split off the last name
 * part and go through the parent. The index has to come first, because a file joins the pool only
 * once it is looked up by path.
 */
#include "sdk/schemadocs/schema_pool.h"
#include "testing/areas/schema.h"
#include "testing/process/build_paths.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvix::areas {
namespace {

namespace pb = google::protobuf;

struct Schema {
  pb::FileDescriptorSet set;
  // Points into set, so set must not change once these are filled.
  std::vector<const pb::FileDescriptorProto*> files;
  // Messages, enums and services by full name → the path of their file.
  std::map<std::string, std::string, std::less<>> declaredIn;
};

// The scope is empty or ends in a dot. With scope "a.b.", a message C holding enum E and message D
// yields "a.b.C", "a.b.C.E" and, through the recursion, "a.b.C.D".
void Declare(Schema& s, const std::string& scope, const pb::DescriptorProto& m, const std::string& path) {
  const std::string name = scope + m.name();
  s.declaredIn[name] = path;
  for (const auto& e : m.enum_type()) s.declaredIn[name + "." + e.name()] = path;
  for (const auto& nested : m.nested_type()) Declare(s, name + ".", nested, path);
}

const Schema& TheSchema() {
  // Built on first use and never freed, so the pointers and references handed out stay valid until
  // the process ends.
  static const Schema* schema = [] {
    auto* s = new Schema();
    const std::string path = std::string(buildpaths::BinaryDir()) + "/" + TARVIX_SCHEMA_DESCRIPTOR_SET;
    std::ifstream in(path, std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    // A file that did not open leaves the stream failed. An empty file passes both checks and
    // gives an empty set.
    if (!in || !s->set.ParseFromString(raw.str())) {
      std::fprintf(stderr, "cannot read the schema's descriptor set %s\n", path.c_str());
      std::abort();
    }
    for (auto& f : *s->set.mutable_file()) {
      // Registered descriptors copy out without source info, so leaving it in would make each
      // comparison with them differ.
      f.clear_source_code_info();
      s->files.push_back(&f);
      const std::string scope = f.package().empty() ? "" : f.package() + ".";
      for (const auto& m : f.message_type()) Declare(*s, scope, m, f.name());
      for (const auto& e : f.enum_type()) s->declaredIn[scope + e.name()] = f.name();
      for (const auto& svc : f.service()) s->declaredIn[scope + svc.name()] = f.name();
    }
    return s;
  }();
  return *schema;
}

// The registered file that declares a message, enum or service.
const pb::FileDescriptor* DeclaringFile(std::string_view fullName) {
  const auto& declared = TheSchema().declaredIn;
  // The map's transparent comparator lets a string_view be looked up without building a string.
  auto it = declared.find(fullName);
  return it == declared.end() ? nullptr : RegisteredFile(it->second);
}

// "a.b.C.d" → {"a.b.C", "d"}.
std::pair<std::string_view, std::string_view> SplitLast(std::string_view fullName) {
  const size_t dot = fullName.rfind('.');
  if (dot == std::string_view::npos) return {std::string_view(), fullName};
  return {fullName.substr(0, dot), fullName.substr(dot + 1)};
}

}  // namespace

const std::vector<const pb::FileDescriptorProto*>& SchemaFiles() { return TheSchema().files; }

bool IsProductFile(const pb::FileDescriptorProto& file) {
  // The dot in the prefix keeps out a package such as "tarvixother".
  return file.package() == "tarvix" || file.package().starts_with("tarvix.");
}

const pb::FileDescriptor* RegisteredFile(std::string_view path) {
  // A schema file registers with the generated pool on its first lookup,
  // which builds its descriptors.
  return schemadocs::FindFile(path);
}

std::vector<std::string> SchemaServices() {
  std::vector<std::string> out;
  for (const pb::FileDescriptorProto* f : SchemaFiles()) {
    if (!IsProductFile(*f)) continue;
    for (const auto& s : f->service()) out.push_back(f->package() + "." + s.name());
  }
  return out;
}

const pb::Descriptor* Message(std::string_view fullName) {
  const pb::FileDescriptor* file = DeclaringFile(fullName);
  return file ? file->pool()->FindMessageTypeByName(std::string(fullName)) : nullptr;
}

const pb::EnumDescriptor* Enum(std::string_view fullName) {
  const pb::FileDescriptor* file = DeclaringFile(fullName);
  return file ? file->pool()->FindEnumTypeByName(std::string(fullName)) : nullptr;
}

const pb::ServiceDescriptor* Service(std::string_view fullName) {
  const pb::FileDescriptor* file = DeclaringFile(fullName);
  return file ? file->pool()->FindServiceByName(std::string(fullName)) : nullptr;
}

const pb::MethodDescriptor* Method(std::string_view fullName) {
  // A name without a dot gives an empty parent, which the index does not hold, so the result is
  // null.
  auto [service, name] = SplitLast(fullName);
  const pb::ServiceDescriptor* s = Service(service);
  return s ? s->FindMethodByName(std::string(name)) : nullptr;
}

const pb::FieldDescriptor* Field(std::string_view fullName) {
  auto [message, name] = SplitLast(fullName);
  const pb::Descriptor* m = Message(message);
  return m ? m->FindFieldByName(std::string(name)) : nullptr;
}

const pb::OneofDescriptor* Oneof(std::string_view fullName) {
  auto [message, name] = SplitLast(fullName);
  const pb::Descriptor* m = Message(message);
  return m ? m->FindOneofByName(std::string(name)) : nullptr;
}

}  // namespace tarvix::areas
