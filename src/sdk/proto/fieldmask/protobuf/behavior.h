// The schema's field behaviours as the message operations read them: by
// membership in the field's (or oneof's) behaviour list.
#pragma once

namespace google::protobuf {
class FieldDescriptor;
class OneofDescriptor;
}  // namespace google::protobuf

namespace tarvix::fieldmask {

// field_behavior holds IMMUTABLE.
bool IsImmutableField(const google::protobuf::FieldDescriptor* field);
// field_behavior holds OUTPUT_ONLY.
bool IsOutputOnlyField(const google::protobuf::FieldDescriptor* field);
// oneof_behavior holds IMMUTABLE. The synthetic oneof of a proto3 optional
// field never does.
bool IsImmutableOneof(const google::protobuf::OneofDescriptor* oneof);

}  // namespace tarvix::fieldmask
