#include "sdk/services/autofill.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "sdk/check-tvid/check_tvid.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::services {
namespace {

using google::protobuf::FieldDescriptor;

constexpr char kResourceMetadata[] = "tarvix.common.v1.ResourceMetadata";

const FieldDescriptor* stringField(const google::protobuf::Descriptor& d, const char* name) {
  const FieldDescriptor* f = d.FindFieldByName(name);
  if (!f || f->is_repeated() || f->type() != FieldDescriptor::TYPE_STRING) return nullptr;
  return f;
}

const FieldDescriptor* metadataField(const google::protobuf::Descriptor& d) {
  const FieldDescriptor* f = d.FindFieldByName("metadata");
  if (!f || f->is_repeated() || f->type() != FieldDescriptor::TYPE_MESSAGE) return nullptr;
  if (f->message_type()->full_name() != kResourceMetadata) return nullptr;
  return f;
}

template <class Repeated>
std::vector<std::string> listOf(const Repeated& r) {
  return std::vector<std::string>(r.begin(), r.end());
}

bool allowed(const std::string& id, const std::vector<std::string>& types) {
  return !id.empty() && checktvid::IsTVIDAllowedForAutoFill(id, types);
}

}  // namespace

bool IsUpdateMethod(const google::protobuf::MethodDescriptor& method) {
  if (method.name() == "Update") return true;
  const auto& opts = method.options();
  for (int i = 0; i < opts.ExtensionSize(tarvix::method_behavior); ++i) {
    if (opts.GetExtension(tarvix::method_behavior, i) == tarvix::METHOD_UPDATER) return true;
  }
  return false;
}

ParentFill ParentFillOf(const google::protobuf::MethodDescriptor& method) {
  const google::protobuf::Descriptor& input = *method.input_type();
  const std::string& name = method.name();
  if (name == "GetByName" || name == "List" || name == "ListAggregated") {
    if (const FieldDescriptor* f = stringField(input, "parent_id")) {
      return {ParentFill::Kind::TopLevel, listOf(f->options().GetExtension(tarvix::tvid).resource())};
    }
    return {};
  }
  if (IsUpdateMethod(method)) return {};
  if (const FieldDescriptor* f = metadataField(input)) {
    return {ParentFill::Kind::Metadata, listOf(f->options().GetExtension(tarvix::tvid).parent_resource())};
  }
  return {};
}

void AutoFillParentID(const ParentFill& fill, google::protobuf::Message& request, const std::string& parentID,
                      const std::string& tenantID) {
  const google::protobuf::Descriptor& d = *request.GetDescriptor();
  const google::protobuf::Reflection& r = *request.GetReflection();
  switch (fill.kind) {
    case ParentFill::Kind::None:
      return;
    case ParentFill::Kind::TopLevel: {
      const FieldDescriptor* f = stringField(d, "parent_id");
      if (!f || !r.GetString(request, f).empty()) return;
      if (allowed(parentID, fill.allowedTypes)) {
        r.SetString(&request, f, parentID);
      } else if (allowed(tenantID, fill.allowedTypes)) {
        r.SetString(&request, f, tenantID);
      }
      return;
    }
    case ParentFill::Kind::Metadata: {
      const FieldDescriptor* f = metadataField(d);
      if (!f) return;
      if (r.HasField(request, f)) {
        const google::protobuf::Message& md = r.GetMessage(request, f);
        const FieldDescriptor* p = stringField(*md.GetDescriptor(), "parent_id");
        if (!p || !md.GetReflection()->GetString(md, p).empty()) return;
      }
      std::string fillWith;
      if (allowed(tenantID, fill.allowedTypes)) fillWith = tenantID;
      if (allowed(parentID, fill.allowedTypes)) fillWith = parentID;
      if (fillWith.empty()) return;
      google::protobuf::Message* md = r.MutableMessage(&request, f);
      md->GetReflection()->SetString(md, stringField(*md->GetDescriptor(), "parent_id"), fillWith);
      return;
    }
  }
}

}  // namespace tarvix::services
