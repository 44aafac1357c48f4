// Field access through reflection shared by the message operations (not for
// use outside this library).
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::fieldmask::internal {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// The effective sub-mask of key in m (mask::GetSubMask); a failure reads
// "<at>: couldn't get full field mask: <cause>".
Result<mask::MaskPtr> SubMaskAt(const mask::Mask* m, const std::string& key, const std::string& at);

// Presence as the runtime reports it: a list or map when not empty, a field
// without explicit presence when it is not its zero value.
bool IsSet(const Message& m, const FieldDescriptor* f);

// A singular scalar field's value equals the field's default (floats by ==,
// so -0 equals 0).
bool EqualsDefault(const Message& m, const FieldDescriptor* f);

// Sets singular scalar `to` to the value of `from`; both fields have the same
// kind. Setting a oneof member clears its siblings.
void CopyScalar(Message* to, const FieldDescriptor* toField, const Message& from, const FieldDescriptor* fromField);

// Appends element i of the repeated scalar `from` to the repeated `to`.
void AddScalar(Message* to, const FieldDescriptor* toField, const Message& from, const FieldDescriptor* fromField,
               int i);

// Replaces element i of a repeated field by an empty message or zero value.
void ResetElement(Message* m, const FieldDescriptor* f, int i);

// Keeps the elements whose flag is set, in their order, and drops the rest.
void KeepElements(Message* m, const FieldDescriptor* f, const std::vector<bool>& keep);

}  // namespace tarvix::fieldmask::internal
