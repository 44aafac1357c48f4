/*
 * Turns protobuf descriptors into the plain structs that describe the generated clients.
 * BuildFileModel checks the package and folder, sets the file-wide names and then passes each
 * service to one fileBuilder, which appends a ServiceModel with a MethodModel for each RPC that
 * the naming keeps. While it names message types, the builder also collects the forward
 * declarations and headers they need in the same FileModel. The first failure sets *error and
 * stops the walk, so the model is complete only after true is returned. The models point at the
 * descriptors, which must outlive them.
 */
#include "sdk/services/clientgen/model.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <cctype>
#include <optional>

#include "sdk/services/client_naming.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::clientgen {
namespace {

namespace gp = google::protobuf;

constexpr char kOperation[] = "tarvix.common.v1.Operation";
constexpr char kAlphaOperation[] = "tarvix.common.v1alpha1.Operation";

// The API's names that accessors write with inner capitals: abbreviations
// and the products' own spellings.
const std::map<std::string, std::string>& initialisms() {
  // Allocated once and not freed, so the returned reference stays valid until the process ends.
  // Keys are whole level names in lower case: "mk8s" matches, a longer name that contains it does
  // not.
  static const auto* m = new std::map<std::string, std::string>{
      {"agentmanager", "AgentManager"}, {"dns", "DNS"},     {"iam", "IAM"},     {"ik8s", "IK8S"},
      {"kms", "KMS"},                   {"mk8s", "MK8S"},   {"mlflow", "MLFlow"}, {"msp", "MSP"},
      {"mysql", "MySQL"},               {"postgresql", "PostgreSQL"}, {"vpc", "VPC"},
  };
  return *m;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs one step past the end so that the last part is pushed too. Empty parts are kept: "a..b"
  // gives three parts and "" gives one empty part, so the result always has a first element.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

// The C++ class of a message as the protobuf compiler names it.
std::string className(const gp::Descriptor& d) {
  // A nested message takes the names of its outer ones: Outer.Inner becomes Outer_Inner. The
  // suffix for map entries goes on before the keyword check, which must see the finished name.
  std::string name = d.containing_type() ? className(*d.containing_type()) + "_" + d.name() : d.name();
  if (d.options().map_entry()) name += "_DoNotUse";
  return EscapeKeyword(name);
}

std::string namespaceOf(const std::string& package) { return join(split(package, '.'), "::"); }

// Comment lines of a schema element, without the "//".
std::vector<std::string> commentLines(const std::string& comments) {
  std::vector<std::string> lines;
  if (comments.empty()) return lines;
  // Trailing newlines go first, since split would turn each into an empty last line. Blank lines
  // inside the text stay, as does the space that starts a line, which is why the lines added
  // further down begin with a space too.
  std::string text = comments;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (std::string line : split(text, '\n')) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

template <class D>
std::vector<std::string> leadingComments(const D& d) {
  gp::SourceLocation loc;
  // False when the descriptor pool holds no source information; the element then has no schema
  // comment, which is no error.
  if (!d.GetSourceLocation(&loc)) return {};
  return commentLines(loc.leading_comments);
}

// "Deprecated: …" for an element marked deprecated or carrying details.
void addDeprecation(bool deprecated, bool hasDetails, const tarvix::DeprecationDetails& details,
                    std::vector<std::string>* doc) {
  // Details alone are enough, even without the deprecated option. With both texts set the line
  // reads " Deprecated (supported until X): Y"; with neither it is " Deprecated.".
  if (!deprecated && !hasDetails) return;
  std::string line = " Deprecated";
  if (!details.effective_at().empty()) line += " (supported until " + details.effective_at() + ")";
  if (details.description().empty()) {
    line += ".";
  } else {
    line += ": " + details.description();
  }
  // The empty line makes the notice a paragraph of its own; without earlier text it would be a
  // blank first line.
  if (!doc->empty()) doc->push_back("");
  doc->push_back(line);
}

std::string typesText(const std::vector<std::string>& types) {
  // A lone "*" counts as no restriction, like an empty list. Types {"a", "b"} read "an ID of type
  // a or b".
  if (types.empty() || (types.size() == 1 && types[0] == "*")) return "any well-formed ID";
  return "an ID of type " + join(types, " or ");
}

void addRuleDoc(const MethodModel& m, std::vector<std::string>* doc) {
  switch (m.plan.fill.kind) {
    case services::FillKind::None:
      break;
    case services::FillKind::TopLevel:
      doc->push_back(" An empty parent_id is filled in place from the configured parent ID, else the tenant ID");
      doc->push_back(" (" + typesText(m.plan.fill.allowedTypes) + ").");
      break;
    case services::FillKind::Metadata:
      doc->push_back(" An empty metadata.parent_id is filled in place from the configured parent ID, else the");
      doc->push_back(" tenant ID (" + typesText(m.plan.fill.allowedTypes) + ").");
      break;
  }
  if (m.plan.update) doc->push_back(" Sends the request's reset mask unless ctx already carries one.");
}

// Null for a field that is absent, repeated or of another type, so callers need one test for all
// three.
const gp::FieldDescriptor* singular(const gp::Descriptor& d, const char* name, gp::FieldDescriptor::Type type) {
  const gp::FieldDescriptor* f = d.FindFieldByName(name);
  if (f == nullptr || f->is_repeated() || f->type() != type) return nullptr;
  return f;
}

// The item type of a paging List: the request pages by page_token, the
// response has items and next_page_token.
const gp::Descriptor* pagedItems(const gp::MethodDescriptor& m) {
  // Only the exact name qualifies: ListAggregated gets no Filter even if it pages. A List that
  // misses one of the conditions below is not an error either, it just yields null.
  if (m.name() != "List") return nullptr;
  if (!singular(*m.input_type(), "page_token", gp::FieldDescriptor::TYPE_STRING)) return nullptr;
  if (!singular(*m.output_type(), "next_page_token", gp::FieldDescriptor::TYPE_STRING)) return nullptr;
  const gp::FieldDescriptor* items = m.output_type()->FindFieldByName("items");
  if (items == nullptr || !items->is_repeated() || items->type() != gp::FieldDescriptor::TYPE_MESSAGE) return nullptr;
  return items->message_type();
}

class fileBuilder {
 public:
  explicit fileBuilder(FileModel* out) : out_(out) {}

  // The type as the header writes it, declared ahead and its header noted.
  std::string use(const gp::Descriptor& d) {
    // Every call records the type, so a name must be asked for only when the client mentions it.
    // In a file of package tarvix.compute.v1, its own Disk comes back as "pb::Disk", and a message
    // X of tarvix.common.v1 as "::tarvix::common::v1::X". The comparison reads out_->file, which
    // must be set before the first call.
    const std::string& package = d.file()->package();
    out_->declared[namespaceOf(package)].insert(className(d));
    std::string header = d.file()->name();
    out_->messageHeaders.insert(header.substr(0, header.size() - std::string(".proto").size()) + ".pb.h");
    if (package == out_->file->package()) return "pb::" + className(d);
    return "::" + namespaceOf(package) + "::" + className(d);
  }

  bool method(const gp::MethodDescriptor& rpc, ServiceModel* service, std::string* error) {
    // Tested before the naming, so a streaming RPC fails the whole file even if the client would
    // leave it out.
    if (rpc.client_streaming() || rpc.server_streaming()) {
      *error = rpc.full_name() + ": streaming methods have no client";
      return false;
    }
    // Has to come before the first use(), so that a method left out adds no declaration or header.
    const std::optional<std::string> name = services::ClientMethodName(rpc);
    if (!name) return true;  // left out of the client
    MethodModel m;
    m.rpc = &rpc;
    m.name = *name;
    m.request = use(*rpc.input_type());
    m.plan = services::PlanOf(rpc);
    const std::string& output = rpc.output_type()->full_name();
    // Operation results are declared as the SDK's wrapper class instead of the message. use() is
    // not called for the output, so m.response stays empty and the message's header is not noted.
    if (output == kOperation || output == kAlphaOperation) {
      m.result = output == kOperation ? ResultKind::Operation : ResultKind::AlphaOperation;
      out_->declared[m.result == ResultKind::Operation ? "tarvix::operations" : "tarvix::alphaops"].insert(
          "Operation");
      // A service has one operation kind, set by the first method that returns an operation. A
      // later one of the other version is refused; Message here means that none has been seen yet.
      if (service->operations != ResultKind::Message && service->operations != m.result) {
        *error = service->fullName + ": methods return operations of both versions";
        return false;
      }
      service->operations = m.result;
    } else {
      m.response = use(*rpc.output_type());
    }
    if (const gp::Descriptor* item = pagedItems(rpc)) m.filterItem = use(*item);
    m.doc = leadingComments(rpc);
    addDeprecation(rpc.options().deprecated(), rpc.options().HasExtension(tarvix::method_deprecation_details),
                   rpc.options().GetExtension(tarvix::method_deprecation_details), &m.doc);
    // Reads m.plan, which is set above, and comes last, so the text runs from schema comment to
    // deprecation to fill rule.
    addRuleDoc(m, &m.doc);
    service->methods.push_back(std::move(m));
    return true;
  }

  bool service(const gp::ServiceDescriptor& sd, std::string* error) {
    if (!services::HasClient(sd)) return true;
    ServiceModel s;
    s.service = &sd;
    s.fullName = sd.full_name();
    s.interface = services::ClientInterfaceName(sd);
    s.impl = s.interface;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    s.impl[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s.impl[0])));
    s.accessor = ServiceAccessor(sd.name());
    s.apiServiceName = sd.options().GetExtension(tarvix::api_service_name);
    // Both "Services" and "ServicesService" lead here: the first does not end in "Service" and is
    // kept, the second loses its suffix.
    if (s.accessor == "Services") {
      *error = s.fullName + ": its accessor would be named like the accessor class";
      return false;
    }
    for (int i = 0; i < sd.method_count(); ++i) {
      if (!method(*sd.method(i), &s, error)) return false;
    }
    // The extra methods must not meet an RPC of the same name, nor two
    // methods share one.
    std::set<std::string> names;
    // A separate pass after all methods are in, because hasFilter and s.operations depend on the
    // full list. Checked while adding, an RPC named Filter that precedes the paging List would
    // slip through.
    for (const MethodModel& m : s.methods) {
      if (!names.insert(m.name).second) {
        *error = m.rpc->full_name() + ": another method of the client is named " + m.name;
        return false;
      }
      // The names are reserved only if the client gets the extra methods: an RPC named Filter is
      // fine without a paging List, and GetOperation is fine where no method returns an operation.
      const bool taken = (m.name == "Filter" && hasFilter(s)) ||
                         (s.operations != ResultKind::Message && (m.name == "GetOperation" || m.name == "ListOperations"));
      if (taken) {
        *error = m.rpc->full_name() + ": the client's own " + m.name + " has that name";
        return false;
      }
    }
    s.doc = leadingComments(sd);
    addDeprecation(sd.options().deprecated(), sd.options().HasExtension(tarvix::service_deprecation_details),
                   sd.options().GetExtension(tarvix::service_deprecation_details), &s.doc);
    // Reached only when every check passed, so a refused service is not listed, though the
    // declarations and headers its methods recorded remain in the model.
    out_->services.push_back(std::move(s));
    return true;
  }

 private:
  static bool hasFilter(const ServiceModel& s) {
    for (const MethodModel& m : s.methods) {
      if (!m.filterItem.empty()) return true;
    }
    return false;
  }

  FileModel* out_;
};

}  // namespace

// Matches whole names and case: "class" becomes "class_", while "Class" is returned as it is.
std::string EscapeKeyword(const std::string& name) {
  static const auto* keywords = new std::set<std::string>{
      "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
      "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
      "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
      "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
      "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
      "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
      "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
      "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
      "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
  };
  return keywords->count(name) ? name + "_" : name;
}

std::string LevelAccessor(const std::string& part) {
  // Looked up before the general rule, which would turn "mk8s" into "Mk8S" instead of "MK8S".
  auto known = initialisms().find(part);
  if (known != initialisms().end()) return known->second;
  // Words start after an underscore or a digit: v1alpha1 → V1Alpha1,
  // key_value → KeyValue.
  std::string out;
  bool upper = true;
  for (char c : part) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    // Set anew after each written character, so only the one right after a digit is raised:
    // "v10beta" gives "V10Beta". Underscores are dropped.
    upper = std::isdigit(static_cast<unsigned char>(c)) != 0;
  }
  return out;
}

std::string ServiceAccessor(const std::string& serviceName) {
  const std::string suffix = "Service";
  // The strict comparison keeps a service named just "Service" from ending up with an empty
  // accessor.
  if (serviceName.size() > suffix.size() && serviceName.ends_with(suffix)) {
    return serviceName.substr(0, serviceName.size() - suffix.size());
  }
  return serviceName;
}

bool BuildFileModel(const gp::FileDescriptor& file, FileModel* out, std::string* error) {
  const std::string& package = file.package();
  const std::vector<std::string> parts = split(package, '.');
  if (parts.size() < 2 || parts[0] != "tarvix") {
    *error = file.name() + ": package " + package + " is not below tarvix";
    return false;
  }
  // The build names the outputs and the accessor levels from the file's
  // folder, which need not spell the package: the agent manager's package
  // tarvix.logging.agentmanager.v1 lives in tarvix/logging/v1/agentmanager/
  // and is reached from logging v1.
  const std::string& name = file.name();
  const size_t slash = name.rfind('/');
  // Without a slash the folder is "", which splits into one empty part and fails the size test
  // below. "tarvix/x.proto" fails it too, as at least one level must follow "tarvix".
  const std::vector<std::string> folder = split(slash == std::string::npos ? "" : name.substr(0, slash), '/');
  if (folder.size() < 2 || folder[0] != "tarvix" || !name.ends_with(".proto")) {
    *error = name + ": a schema file belongs in a folder below tarvix/";
    return false;
  }
  // Must precede the builder, which compares packages through out->file. Services, declarations
  // and headers are added to what out already holds, so it should come in empty.
  out->file = &file;
  out->protoName = name;
  out->base = "sdk/services/" + name.substr(0, name.size() - std::string(".proto").size());
  out->cppPackage = "::" + namespaceOf(package);
  out->levels.assign(folder.begin() + 1, folder.end());
  // Built from the folder, while cppPackage follows the package. For the agent manager that gives
  // "tarvix::services::logging::v1::agentmanager" beside "::tarvix::logging::agentmanager::v1".
  out->ns = "tarvix::services::" + join(out->levels, "::");
  fileBuilder b(out);
  for (int i = 0; i < file.service_count(); ++i) {
    if (!b.service(*file.service(i), error)) return false;
  }
  return true;
}

bool BuildLevelModel(const gp::FileDescriptor& file, FileModel* out, std::string* error) {
  const std::string& name = file.name();
  const size_t slash = name.rfind('/');
  const std::vector<std::string> parts = split(slash == std::string::npos ? "" : name.substr(0, slash), '/');
  // Looser than BuildFileModel: a file directly in tarvix/ is accepted and gets no levels. Only
  // file, protoName and levels are written; the other fields stay as they were.
  if (parts.empty() || parts[0] != "tarvix") {
    *error = name + ": not below tarvix/";
    return false;
  }
  out->file = &file;
  out->protoName = name;
  out->levels.assign(parts.begin() + 1, parts.end());
  return true;
}

}  // namespace tarvix::clientgen
