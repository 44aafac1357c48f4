/*
 * Fills an empty parent ID in a request through protobuf reflection, so one routine serves many
 * request types. The fill kind says whether the field sits in the request itself or in its
 * metadata message. An ID the caller already set is kept; otherwise parentID is preferred and
 * tenantID is the fallback, each only if its type is allowed.
 */
#include "sdk/services/autofill.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <vector>

#include "sdk/check-tvid/check_tvid.h"

namespace tarvix::services {
namespace {

using google::protobuf::FieldDescriptor;

// An empty ID counts as not allowed, so an empty parentID falls through to tenantID.
bool allowed(const std::string& id, std::span<const std::string_view> types) {
  return !id.empty() && checktvid::IsTVIDAllowedForAutoFill(id, types);
}

}  // namespace

void AutoFillParentID(FillKind kind, std::span<const std::string_view> allowedTypes,
                      google::protobuf::Message& request, const std::string& parentID, const std::string& tenantID) {
  const google::protobuf::Descriptor& d = *request.GetDescriptor();
  const google::protobuf::Reflection& r = *request.GetReflection();
  switch (kind) {
    case FillKind::None:
      return;
    case FillKind::TopLevel: {
      const FieldDescriptor* f = ParentIDField(d);
      if (!f || !r.GetString(request, f).empty()) return;
      if (allowed(parentID, allowedTypes)) {
        r.SetString(&request, f, parentID);
      } else if (allowed(tenantID, allowedTypes)) {
        r.SetString(&request, f, tenantID);
      }
      return;
    }
    case FillKind::Metadata: {
      const FieldDescriptor* f = MetadataField(d);
      if (!f) return;
      // Metadata that is not set has no parent ID to preserve, so the check is skipped.
      if (r.HasField(request, f)) {
        const google::protobuf::Message& md = r.GetMessage(request, f);
        const FieldDescriptor* p = ParentIDField(*md.GetDescriptor());
        if (!p || !md.GetReflection()->GetString(md, p).empty()) return;
      }
      std::string fillWith;
      if (allowed(tenantID, allowedTypes)) fillWith = tenantID;
      // Runs second so that parentID overrides tenantID when both are allowed.
      if (allowed(parentID, allowedTypes)) fillWith = parentID;
      // Must come before MutableMessage, which would create the metadata even with nothing to fill
      // in.
      if (fillWith.empty()) return;
      google::protobuf::Message* md = r.MutableMessage(&request, f);
      md->GetReflection()->SetString(md, ParentIDField(*md->GetDescriptor()), fillWith);
      return;
    }
  }
}

void AutoFillParentID(const ParentFill& fill, google::protobuf::Message& request, const std::string& parentID,
                      const std::string& tenantID) {
  const std::vector<std::string_view> types(fill.allowedTypes.begin(), fill.allowedTypes.end());
  AutoFillParentID(fill.kind, types, request, parentID, tenantID);
}

}  // namespace tarvix::services
