// Parent-ID auto-fill: list-like calls and creations that leave the parent
// empty get the configured parent (or tenant) ID, when the schema allows an
// ID of its type in that field.
#pragma once

#include <string>
#include <vector>

namespace google::protobuf {
class Message;
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::services {

// What a method does with parent IDs, read once from the schema.
struct ParentFill {
  enum class Kind {
    None,
    TopLevel,  // GetByName, List, ListAggregated: the request's parent_id
    Metadata,  // a non-update method whose request has metadata: metadata.parent_id
  };
  Kind kind = Kind::None;
  // The resource types the filled field accepts (empty: any well-formed ID).
  std::vector<std::string> allowedTypes;
};

// Update methods: named Update, or marked as updaters in the schema.
bool IsUpdateMethod(const google::protobuf::MethodDescriptor& method);

ParentFill ParentFillOf(const google::protobuf::MethodDescriptor& method);

// Fills request (in place) by rule; parentID and tenantID are the
// configured ones. For TopLevel the parent ID is tried first, then the
// tenant ID; for Metadata the tenant ID is set first and a qualifying parent
// ID replaces it.
void AutoFillParentID(const ParentFill& fill, google::protobuf::Message& request, const std::string& parentID,
                      const std::string& tenantID);

}  // namespace tarvix::services
