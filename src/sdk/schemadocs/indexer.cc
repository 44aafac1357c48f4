// Build step: reads the schema's descriptor set (with source info) and
// writes what the program embeds, so that a command's texts, the shape of the
// command tree and finding the file of a name cost a hash lookup at run
// time instead of decoding the schema files they come from:
//   - the leading comments by full name;
//   - the services by full name: the "tarvix.api_service_name" option on
//     the first line (a tab and the service's deprecation details after it
//     when it has some), then one line per method in declaration order,
//     "<name> <input type> <output type> <id> <unnamed>" (full names, no
//     leading dot; <id> is "1" when the method's command takes the ID as its
//     argument, else "0"; <unnamed> is "1" when the output type is a
//     resource without a name, else "0"), a tab and the method's
//     deprecation details after it when it has some;
//   - the file that declares each name a file scopes (its messages, enums,
//     services and extensions, and the values of its top-level enums, which
//     belong to the package's scope) by full name; nested names are found
//     through their outermost enclosing one;
//   - a C++ source listing the generated descriptor table of every file by
//     file name, in name order (see schema_files.h);
//   - the resource types that the schema's ID annotations name anywhere
//     (of a field, of a subfield and of a request field; "*" is none), each
//     with an empty text.
//
//   tarvix_schemadocs_indexer <descriptor set> <comment index out> <service index out>
//                             <symbol index out> <file table source out> <kind index out>
//
// The index layout is in index_format.h.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sdk/schemadocs/id_argument.h"
#include "sdk/schemadocs/service_deprecation.h"
#include "sdk/schemadocs/index_format.h"
#include "sdk/schemadocs/name_index.h"
#include "sdk/schemadocs/unnamed_resource.h"
#include "tarvix/annotations.pb.h"

namespace {

namespace pb = google::protobuf;

// Drops the blank after "//" on every line and the final line break.
std::string Tidy(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  bool lineStart = true;
  for (char c : raw) {
    if (lineStart && c == ' ') {
      lineStart = false;
      continue;
    }
    lineStart = c == '\n';
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class Collector {
 public:
  std::vector<std::pair<std::string, std::string>> entries;

  template <class D>
  void Add(const D* d) {
    pb::SourceLocation loc;
    if (!d->GetSourceLocation(&loc) || loc.leading_comments.empty()) return;
    std::string text = Tidy(loc.leading_comments);
    if (!text.empty()) entries.emplace_back(d->full_name(), std::move(text));
  }

  void Enum(const pb::EnumDescriptor* e) {
    Add(e);
    for (int i = 0; i < e->value_count(); ++i) Add(e->value(i));
  }

  void Message(const pb::Descriptor* m) {
    Add(m);
    for (int i = 0; i < m->field_count(); ++i) Add(m->field(i));
    for (int i = 0; i < m->oneof_decl_count(); ++i) Add(m->oneof_decl(i));
    for (int i = 0; i < m->extension_count(); ++i) Add(m->extension(i));
    for (int i = 0; i < m->nested_type_count(); ++i) Message(m->nested_type(i));
    for (int i = 0; i < m->enum_type_count(); ++i) Enum(m->enum_type(i));
  }

  void File(const pb::FileDescriptor* f) {
    for (int i = 0; i < f->message_type_count(); ++i) Message(f->message_type(i));
    for (int i = 0; i < f->enum_type_count(); ++i) Enum(f->enum_type(i));
    for (int i = 0; i < f->extension_count(); ++i) Add(f->extension(i));
    for (int i = 0; i < f->service_count(); ++i) {
      const pb::ServiceDescriptor* s = f->service(i);
      Add(s);
      for (int j = 0; j < s->method_count(); ++j) Add(s->method(j));
    }
  }
};

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string TypeName(const std::string& protoName) {
  return !protoName.empty() && protoName[0] == '.' ? protoName.substr(1) : protoName;
}

void AddServices(const pb::FileDescriptorProto& proto, const pb::FileDescriptor& file, Entries& out) {
  const std::string prefix = proto.package().empty() ? "" : proto.package() + ".";
  for (int i = 0; i < proto.service_size(); ++i) {
    const pb::ServiceDescriptorProto& service = proto.service(i);
    // The schema's annotations are linked in, so options parsed from the
    // descriptor set carry them as extensions.
    std::string text = file.service(i)->options().GetExtension(tarvix::api_service_name);
    if (std::string details = tarvix::schemadocs::ServiceDeprecationDetailsJSON(*file.service(i)); !details.empty()) {
      text += "\t" + details;
    }
    for (int j = 0; j < service.method_size(); ++j) {
      const pb::MethodDescriptorProto& m = service.method(j);
      const bool id = tarvix::schemadocs::TakesIDArgument(*file.service(i)->method(j));
      const bool unnamed = tarvix::schemadocs::ReturnsUnnamedResource(*file.service(i)->method(j));
      text += "\n" + m.name() + " " + TypeName(m.input_type()) + " " + TypeName(m.output_type()) + (id ? " 1" : " 0") +
              (unnamed ? " 1" : " 0");
      if (std::string details = tarvix::schemadocs::MethodDeprecationDetailsJSON(*file.service(i)->method(j));
          !details.empty()) {
        text += "\t" + details;
      }
    }
    out.emplace_back(prefix + service.name(), std::move(text));
  }
}

void AddSymbols(const pb::FileDescriptor& file, Entries& out) {
  const std::string name(file.name());
  for (int i = 0; i < file.message_type_count(); ++i) out.emplace_back(file.message_type(i)->full_name(), name);
  for (int i = 0; i < file.enum_type_count(); ++i) {
    const pb::EnumDescriptor* e = file.enum_type(i);
    out.emplace_back(e->full_name(), name);
    for (int j = 0; j < e->value_count(); ++j) out.emplace_back(e->value(j)->full_name(), name);
  }
  for (int i = 0; i < file.service_count(); ++i) out.emplace_back(file.service(i)->full_name(), name);
  for (int i = 0; i < file.extension_count(); ++i) out.emplace_back(file.extension(i)->full_name(), name);
}

// A kind that some resource has as its parent is marked so.
void AddKinds(const tarvix::TVIDFieldSettings& tvid, Entries& out) {
  for (const std::string& kind : tvid.resource()) {
    if (kind != "*") out.emplace_back(kind, "");
  }
  for (const std::string& kind : tvid.parent_resource()) {
    if (kind != "*") out.emplace_back(kind, tarvix::schemadocs::kParentKindMark);
  }
}

// One entry a kind, marked a parent where any of its entries is.
Entries MergeKinds(Entries kinds) {
  std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  kinds.erase(std::unique(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              kinds.end());
  return kinds;
}

void AddKinds(const pb::Descriptor& m, Entries& out) {
  for (int i = 0; i < m.field_count(); ++i) {
    const pb::FieldOptions& options = m.field(i)->options();
    AddKinds(options.GetExtension(tarvix::tvid), out);
    for (const auto& sub : options.GetRepeatedExtension(tarvix::subfield_settings)) AddKinds(sub.tvid(), out);
  }
  for (int i = 0; i < m.nested_type_count(); ++i) AddKinds(*m.nested_type(i), out);
}

void AddKinds(const pb::FileDescriptor& file, Entries& out) {
  for (int i = 0; i < file.message_type_count(); ++i) AddKinds(*file.message_type(i), out);
  for (int i = 0; i < file.service_count(); ++i) {
    for (int j = 0; j < file.service(i)->method_count(); ++j) {
      const pb::MethodOptions& options = file.service(i)->method(j)->options();
      for (const auto& field : options.GetRepeatedExtension(tarvix::request_fields)) AddKinds(field.tvid(), out);
    }
  }
}

// The name protoc gives a file's generated symbols: letters and digits
// stay, every other byte becomes "_" and its hex code.
std::string FileIdentifier(const std::string& fileName) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : fileName) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('_');
      if (c >= 16) out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// A C++ string literal of text that holds no quote, backslash or control
// character (a schema file name).
bool PlainLiteral(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c != 0x7f; });
}

bool WriteFileTable(std::vector<std::string> files, const char* path) {
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  std::string out =
      "// Generated by tarvix_schemadocs_indexer from the schema's descriptor set.\n"
      "#include \"sdk/schemadocs/schema_files.h\"\n\n";
  for (const auto& f : files) {
    if (!PlainLiteral(f)) {
      std::cerr << "schema file name " << f << " cannot be written as a C++ literal\n";
      return false;
    }
    out += "extern const ::google::protobuf::internal::DescriptorTable descriptor_table_" + FileIdentifier(f) + ";\n";
  }
  out += "\nnamespace tarvix::schemadocs {\n\nconst SchemaFile kSchemaFiles[] = {\n";
  for (const auto& f : files) out += "    {\"" + f + "\", &descriptor_table_" + FileIdentifier(f) + "},\n";
  out += "};\nconst std::size_t kSchemaFileCount = " + std::to_string(files.size()) + ";\n\n}  // namespace tarvix::schemadocs\n";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file) {
    std::cerr << "cannot write " << path << "\n";
    return false;
  }
  return true;
}

// Sorts and writes one index; false when the file cannot be written.
bool WriteIndex(Entries entries, const char (&magic)[8], const char* path) {
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                entries.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << tarvix::schemadocs::NameIndex::Encode(entries, magic);
  out.close();
  if (!out) {
    std::cerr << "cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: tarvix_schemadocs_indexer <descriptor set> <comment index out> <service index out> "
                 "<symbol index out> <file table source out> <kind index out>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream raw;
  raw << in.rdbuf();
  pb::FileDescriptorSet set;
  if (!in || !set.ParseFromString(raw.str())) {
    std::cerr << "cannot read descriptor set " << argv[1] << "\n";
    return 1;
  }
  // protoc lists every file after its imports, so each builds in order.
  pb::DescriptorPool pool;
  Collector collector;
  Entries services;
  Entries symbols;
  Entries kinds;
  std::vector<std::string> files;
  for (const auto& file : set.file()) {
    const pb::FileDescriptor* fd = pool.BuildFile(file);
    if (fd == nullptr) {
      std::cerr << "cannot build " << file.name() << "\n";
      return 1;
    }
    collector.File(fd);
    AddServices(file, *fd, services);
    AddSymbols(*fd, symbols);
    AddKinds(*fd, kinds);
    files.emplace_back(fd->name());
  }
  if (!WriteIndex(std::move(collector.entries), tarvix::schemadocs::kIndexMagic, argv[2])) return 1;
  if (!WriteIndex(std::move(services), tarvix::schemadocs::kServiceIndexMagic, argv[3])) return 1;
  if (!WriteIndex(std::move(symbols), tarvix::schemadocs::kSymbolIndexMagic, argv[4])) return 1;
  if (!WriteFileTable(std::move(files), argv[5])) return 1;
  if (!WriteIndex(MergeKinds(std::move(kinds)), tarvix::schemadocs::kKindIndexMagic, argv[6])) return 1;
  return 0;
}
