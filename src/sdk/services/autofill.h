// Parent-ID auto-fill: list-like calls and creations that leave the parent
// empty get the configured parent (or tenant) ID, when the schema allows an
// ID of its type in that field. Which methods fill what is fill_rule.h.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sdk/services/fill_rule.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::services {

// Fills request (in place) by rule; parentID and tenantID are the
// configured ones. For TopLevel the parent ID is tried first, then the
// tenant ID; for Metadata the tenant ID is set first and a qualifying parent
// ID replaces it.
void AutoFillParentID(FillKind kind, std::span<const std::string_view> allowedTypes,
                      google::protobuf::Message& request, const std::string& parentID, const std::string& tenantID);
void AutoFillParentID(const ParentFill& fill, google::protobuf::Message& request, const std::string& parentID,
                      const std::string& tenantID);

}  // namespace tarvix::services
