// The header and source of one schema file's clients.
#include <google/protobuf/descriptor.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sdk/services/clientgen/emit.h"

namespace tarvix::clientgen {
namespace {

constexpr char kCtx[] = "const ::tarvix::Context& ctx";
constexpr char kOpts[] = "const ::tarvix::pipeline::CallOptions& opts";

std::string requestParam(const MethodModel& m) {
  // A request the call may fill is changed in place; any other is only read.
  const bool fills = m.plan.fill.kind != services::FillKind::None;
  return (fills ? "" : "const ") + m.request + "& request";
}

std::string resultType(const MethodModel& m) {
  switch (m.result) {
    case ResultKind::Operation:
      return "::tarvix::Result<std::shared_ptr<::tarvix::operations::Operation>>";
    case ResultKind::AlphaOperation:
      return "::tarvix::Result<std::shared_ptr<::tarvix::alphaops::Operation>>";
    case ResultKind::Message:
      break;
  }
  return "::tarvix::Result<" + m.response + ">";
}

// The operation readers' request and response types of a service.
struct readerTypes {
  std::string base, op, get, list, listResponse;
};

readerTypes readerOf(ResultKind kind) {
  if (kind == ResultKind::AlphaOperation) {
    return {"::tarvix::services::AlphaOperationReader", "::tarvix::alphaops::Operation",
            "::tarvix::common::v1alpha1::GetOperationRequest", "::tarvix::common::v1alpha1::ListOperationsRequest",
            "::tarvix::common::v1alpha1::ListOperationsResponse"};
  }
  return {"::tarvix::services::OperationReader", "::tarvix::operations::Operation",
          "::tarvix::common::v1::GetOperationRequest", "::tarvix::common::v1::ListOperationsRequest",
          "::tarvix::common::v1::ListOperationsResponse"};
}

bool anyFilter(const FileModel& f) {
  for (const auto& s : f.services) {
    for (const auto& m : s.methods) {
      if (!m.filterItem.empty()) return true;
    }
  }
  return false;
}

bool anyOperations(const FileModel& f) {
  for (const auto& s : f.services) {
    if (s.operations != ResultKind::Message) return true;
  }
  return false;
}

void comment(Text& t, const std::vector<std::string>& lines, const std::string& indent) {
  for (const auto& line : lines) t.Line(indent + "//" + line);
}

std::string methodsArray(const ServiceModel& s) { return "k" + s.interface + "Methods"; }

void headerService(Text& t, const ServiceModel& s) {
  t.Line("inline constexpr const char* k" + s.interface + "ID = \"" + s.fullName + "\";");
  t.Line();
  comment(t, s.doc, "");
  if (!s.doc.empty()) t.Line("//");
  t.Line("// The SDK client of " + s.fullName + ". Each call resolves and dials the service's address");
  t.Line("// through the SDK; errors come back unchanged.");
  const std::string base = s.operations == ResultKind::Message ? "" : " : public " + readerOf(s.operations).base;
  t.Line("class " + s.interface + base + " {");
  t.Line(" public:");
  t.Line("  virtual ~" + s.interface + "() = default;");
  for (const MethodModel& m : s.methods) {
    comment(t, m.doc, "  ");
    t.Line("  virtual " + resultType(m) + " " + m.name + "(" + kCtx + ", " + requestParam(m) + ",");
    t.Line("      " + std::string(kOpts) + " = {}) = 0;");
    if (!m.filterItem.empty()) {
      t.Line("  // Every item of every page of " + m.name + ", fetched as the walk needs them, on a copy of");
      t.Line("  // request.");
      t.Line("  virtual ::tarvix::services::Seq<" + m.filterItem + "> Filter(" + kCtx + ", const " + m.request +
             "& request,");
      t.Line("      " + std::string(kOpts) + " = {}) = 0;");
    }
  }
  t.Line("};");
  t.Line();
  t.Line("std::shared_ptr<" + s.interface + "> New" + s.interface + "(std::shared_ptr<::tarvix::iface::SDK> sdk);");
  t.Line();
}

std::string fillKind(services::FillKind k) {
  switch (k) {
    case services::FillKind::TopLevel:
      return "::tarvix::services::FillKind::TopLevel";
    case services::FillKind::Metadata:
      return "::tarvix::services::FillKind::Metadata";
    case services::FillKind::None:
      break;
  }
  return "::tarvix::services::FillKind::None";
}

// The methods' constant descriptions; type lists are shared by name. A
// package's clients compile as one unit, so the names are the file's own.
void sourceTables(Text& t, const FileModel& f) {
  const std::string stem = f.base.substr(f.base.rfind('/') + 1);
  std::map<std::vector<std::string>, std::string> typeLists;
  for (const auto& s : f.services) {
    for (const auto& m : s.methods) {
      const auto& types = m.plan.fill.allowedTypes;
      if (types.empty() || typeLists.count(types)) continue;
      const std::string name = "k" + LevelAccessor(stem) + "FillTypes" + std::to_string(typeLists.size());
      typeLists[types] = name;
      std::string quoted;
      for (const auto& type : types) quoted += (quoted.empty() ? "\"" : ", \"") + type + "\"";
      t.Line("constexpr std::string_view " + name + "[] = {" + quoted + "};");
    }
  }
  if (!typeLists.empty()) t.Line();
  for (const auto& s : f.services) {
    if (s.methods.empty()) continue;
    t.Line("constexpr ::tarvix::services::MethodSpec " + methodsArray(s) + "[] = {");
    for (const auto& m : s.methods) {
      const auto& types = m.plan.fill.allowedTypes;
      const std::string typesRef = types.empty() ? "{}" : typeLists[types];
      t.Line("    {\"/" + s.fullName + "/" + m.rpc->name() + "\", " + fillKind(m.plan.fill.kind) + ", " + typesRef + ", " +
             (m.plan.update ? "true" : "false") + "},");
    }
    t.Line("};");
    t.Line();
  }
}

void sourceService(Text& t, const ServiceModel& s) {
  t.Line("class " + s.impl + " final : public " + s.interface + " {");
  t.Line(" public:");
  t.Line("  explicit " + s.impl + "(std::shared_ptr<::tarvix::iface::SDK> sdk) : client_(std::move(sdk), k" +
         s.interface + "ID) {}");
  for (size_t i = 0; i < s.methods.size(); ++i) {
    const MethodModel& m = s.methods[i];
    const std::string spec = methodsArray(s) + "[" + std::to_string(i) + "]";
    t.Line();
    t.Line("  " + resultType(m) + " " + m.name + "(" + kCtx + ", " + requestParam(m) + ",");
    t.Line("      " + std::string(kOpts) + ") override {");
    switch (m.result) {
      case ResultKind::Operation:
        t.Line("    return client_.CallOperation(ctx, " + spec + ", request, opts);");
        break;
      case ResultKind::AlphaOperation:
        t.Line("    return client_.CallAlphaOperation(ctx, " + spec + ", request, opts);");
        break;
      case ResultKind::Message:
        t.Line("    return client_.Call<" + m.response + ">(ctx, " + spec + ", request, opts);");
        break;
    }
    t.Line("  }");
    if (!m.filterItem.empty()) {
      t.Line();
      t.Line("  ::tarvix::services::Seq<" + m.filterItem + "> Filter(" + kCtx + ", const " + m.request +
             "& request,");
      t.Line("      " + std::string(kOpts) + ") override {");
      t.Line("    return client_.Filter<" + m.request + ", " + m.response + ">(ctx, " + spec + ", request, opts);");
      t.Line("  }");
    }
  }
  if (s.operations != ResultKind::Message) {
    const readerTypes r = readerOf(s.operations);
    const std::string alpha = s.operations == ResultKind::AlphaOperation ? "Alpha" : "";
    t.Line();
    t.Line("  ::tarvix::Result<std::shared_ptr<" + r.op + ">> GetOperation(" + kCtx + ", const " + r.get +
           "& request,");
    t.Line("      " + std::string(kOpts) + ") override {");
    t.Line("    return client_.Get" + alpha + "Operation(ctx, request, opts);");
    t.Line("  }");
    t.Line();
    t.Line("  ::tarvix::Result<std::shared_ptr<" + r.listResponse + ">> ListOperations(" + kCtx + ", const " +
           r.list + "& request,");
    t.Line("      " + std::string(kOpts) + ") override {");
    t.Line("    return client_.List" + alpha + "Operations(ctx, request, opts);");
    t.Line("  }");
  }
  t.Line();
  t.Line(" private:");
  t.Line("  ::tarvix::services::ServiceClient client_;");
  t.Line("};");
  t.Line();
}

}  // namespace

void ForwardDeclarations(Text& t, const std::map<std::string, std::set<std::string>>& declared) {
  for (const auto& [ns, classes] : declared) {
    t.Line("namespace " + ns + " {");
    for (const auto& c : classes) t.Line("class " + c + ";");
    t.Line("}  // namespace " + ns);
  }
  if (!declared.empty()) t.Line();
}

std::string ClientHeader(const FileModel& f) {
  Text t;
  t.Line("// Generated from " + f.protoName + " by the client generator; do not edit.");
  t.Line("// Messages are the schema's (" + f.protoName.substr(0, f.protoName.rfind('/')) +
         "/*.pb.h); include those where the calls are made.");
  t.Line("#pragma once");
  t.Line();
  t.Line("#include <memory>");
  t.Line();
  t.Line("#include \"base/context/context.h\"");
  t.Line("#include \"base/errors/errors.h\"");
  t.Line("#include \"sdk/iface/iface.h\"");
  t.Line("#include \"sdk/pipeline/call.h\"");
  if (anyOperations(f)) t.Line("#include \"sdk/services/operation_reader.h\"");
  if (anyFilter(f)) t.Line("#include \"sdk/services/paging.h\"");
  t.Line();
  ForwardDeclarations(t, f.declared);
  t.Line("namespace " + f.ns + " {");
  t.Line();
  if (f.declared.count(f.cppPackage.substr(2))) {
    t.Line("namespace pb = " + f.cppPackage + ";");
    t.Line();
  }
  for (const auto& s : f.services) headerService(t, s);
  t.Line("}  // namespace " + f.ns);
  return t.str();
}

std::string ClientSource(const FileModel& f) {
  Text t;
  t.Line("// Generated from " + f.protoName + " by the client generator; do not edit.");
  t.Line("#include \"" + f.base + ".h\"");
  t.Line();
  t.Line("#include <span>");
  t.Line("#include <string_view>");
  t.Line();
  t.Line("#include \"sdk/services/client.h\"");
  t.Line("#include \"sdk/services/method_spec.h\"");
  for (const auto& h : f.messageHeaders) t.Line("#include \"" + h + "\"");
  t.Line();
  t.Line("namespace " + f.ns + " {");
  t.Line("namespace {");
  t.Line();
  sourceTables(t, f);
  for (const auto& s : f.services) sourceService(t, s);
  t.Line("}  // namespace");
  t.Line();
  for (const auto& s : f.services) {
    t.Line("std::shared_ptr<" + s.interface + "> New" + s.interface + "(std::shared_ptr<::tarvix::iface::SDK> sdk) {");
    t.Line("  return std::make_shared<" + s.impl + ">(std::move(sdk));");
    t.Line("}");
    t.Line();
    t.Line("// Read by the check that the generated rules agree with the schema's.");
    t.Line("std::span<const ::tarvix::services::MethodSpec> " + s.interface + "Methods() { return " +
           (s.methods.empty() ? std::string("{}") : methodsArray(s)) + "; }");
    t.Line();
  }
  t.Line("}  // namespace " + f.ns);
  return t.str();
}

}  // namespace tarvix::clientgen
