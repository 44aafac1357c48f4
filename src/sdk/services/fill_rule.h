// What a method does before its call, read from the schema: which parent
// field it fills from the configured IDs (and with which resource types),
// and whether it is an update that sends the reset mask.
//
// The generated typed clients evaluate this rule when they are generated,
// and the generic call path of the schema-driven commands at run time, so
// both fill the same way. It depends on nothing but the descriptors.
#pragma once

#include <string>
#include <vector>

#include "sdk/services/method_spec.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::services {

struct ParentFill {
  using Kind = FillKind;
  Kind kind = Kind::None;
  // The resource types the filled field accepts (empty: any well-formed ID).
  std::vector<std::string> allowedTypes;
};

struct MethodPlan {
  ParentFill fill;
  bool update = false;
};

// A method whose request leaves out what its fill needs: its rule is given
// here instead of read from the request's fields.
struct FillException {
  std::string method;  // full name, "tarvix.mk8s.v1.NodeGroupService.PreflightCheck"
  ParentFill fill;
};

// The fields a fill writes, or null: a message's singular string parent_id,
// and its metadata field when that is the common resource metadata.
const google::protobuf::FieldDescriptor* ParentIDField(const google::protobuf::Descriptor& message);
const google::protobuf::FieldDescriptor* MetadataField(const google::protobuf::Descriptor& message);

// Every exception, in one table.
const std::vector<FillException>& FillExceptions();

// Update methods: named Update, or marked as updaters in the schema.
bool IsUpdateMethod(const google::protobuf::MethodDescriptor& method);

// GetByName, List and ListAggregated fill a top-level parent_id; any other
// method that is no update and whose request has resource metadata fills
// metadata.parent_id; the types come from the filled field's ID settings,
// unless the method is one of the exceptions.
ParentFill ParentFillOf(const google::protobuf::MethodDescriptor& method);

MethodPlan PlanOf(const google::protobuf::MethodDescriptor& method);

}  // namespace tarvix::services
