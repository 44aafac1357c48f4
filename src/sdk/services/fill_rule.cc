#include "sdk/services/fill_rule.h"

#include <google/protobuf/descriptor.h>

#include "tarvix/annotations.pb.h"

namespace tarvix::services {
namespace {

using google::protobuf::FieldDescriptor;

constexpr char kResourceMetadata[] = "tarvix.common.v1.ResourceMetadata";

template <class Repeated>
std::vector<std::string> listOf(const Repeated& r) {
  return std::vector<std::string>(r.begin(), r.end());
}

ParentFill fromRequest(const google::protobuf::MethodDescriptor& method) {
  const google::protobuf::Descriptor& input = *method.input_type();
  const std::string& name = method.name();
  if (name == "GetByName" || name == "List" || name == "ListAggregated") {
    if (const FieldDescriptor* f = ParentIDField(input)) {
      return {FillKind::TopLevel, listOf(f->options().GetExtension(tarvix::tvid).resource())};
    }
    return {};
  }
  if (IsUpdateMethod(method)) return {};
  if (const FieldDescriptor* f = MetadataField(input)) {
    return {FillKind::Metadata, listOf(f->options().GetExtension(tarvix::tvid).parent_resource())};
  }
  return {};
}

}  // namespace

const FieldDescriptor* ParentIDField(const google::protobuf::Descriptor& message) {
  const FieldDescriptor* f = message.FindFieldByName("parent_id");
  if (!f || f->is_repeated() || f->type() != FieldDescriptor::TYPE_STRING) return nullptr;
  return f;
}

const FieldDescriptor* MetadataField(const google::protobuf::Descriptor& message) {
  const FieldDescriptor* f = message.FindFieldByName("metadata");
  if (!f || f->is_repeated() || f->type() != FieldDescriptor::TYPE_MESSAGE) return nullptr;
  if (f->message_type()->full_name() != kResourceMetadata) return nullptr;
  return f;
}

const std::vector<FillException>& FillExceptions() {
  static const auto* exceptions = new std::vector<FillException>{
      // The check takes the metadata of the node group it checks, and the
      // schema gives that field no parent type; a node group's parent is a
      // cluster, so a profile's project must not be filled in.
      {"tarvix.mk8s.v1.NodeGroupService.PreflightCheck", {FillKind::Metadata, {"mk8scluster"}}},
      // Tenants are top level: the by-name request keeps parent_id for
      // symmetry but accepts only the empty value, so a filled-in profile
      // ID would fail every call.
      {"tarvix.iam.v2.TenantService.GetByName", {FillKind::None, {}}},
      // A permit's parent is the subject that receives the role. A missing
      // parent (an unset variable in a script) must not grant the role to
      // whatever project the profile names: the service refuses it instead.
      {"tarvix.iam.v1.AccessPermitService.Create", {FillKind::None, {}}},
      // The example create request leaves its metadata unmarked; the
      // instance it makes takes a parent of type testresource only.
      {"tarvix.example.compute.v1alpha1.InstanceService.Create", {FillKind::Metadata, {"testresource"}}},
  };
  return *exceptions;
}

bool IsUpdateMethod(const google::protobuf::MethodDescriptor& method) {
  if (method.name() == "Update") return true;
  const auto& opts = method.options();
  for (int i = 0; i < opts.ExtensionSize(tarvix::method_behavior); ++i) {
    if (opts.GetExtension(tarvix::method_behavior, i) == tarvix::METHOD_UPDATER) return true;
  }
  return false;
}

ParentFill ParentFillOf(const google::protobuf::MethodDescriptor& method) {
  for (const FillException& e : FillExceptions()) {
    if (e.method == method.full_name()) return e.fill;
  }
  return fromRequest(method);
}

MethodPlan PlanOf(const google::protobuf::MethodDescriptor& method) {
  return {ParentFillOf(method), IsUpdateMethod(method)};
}

}  // namespace tarvix::services
