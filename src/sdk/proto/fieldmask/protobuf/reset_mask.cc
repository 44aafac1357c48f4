/*
 * Builds a reset mask by walking a message recursively along its descriptor. ResetMaskFromMessage
 * resolves the options and starts collect at depth 0; collect visits the fields in declaration
 * order, records the ones to reset, and calls itself for a set singular message, or
 * collectElements for a list or map of messages. Masks are filled in place, and the elements of
 * one list or map share a mask, so entries are merged, not overwritten. An error gains one
 * type-name prefix per message level on its way out.
 */
#include "sdk/proto/fieldmask/protobuf/reset_mask.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "sdk/proto/fieldmask/protobuf/behavior.h"
#include "sdk/proto/fieldmask/protobuf/map_key.h"
#include "sdk/proto/fieldmask/protobuf/reflect.h"

namespace tarvix::fieldmask {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using mask::Mask;
using mask::MaskPtr;

// The set flag counts for the oneof alone: its set member is still walked, so disk { a: "x" }
// gives disk the entries b and status while its unset sibling image is left out.
bool shouldSkipImmutable(const FieldDescriptor* field, bool set, const MaskOptions& options) {
  if (options.immutables) return false;
  if (IsImmutableField(field)) return true;
  return !set && IsImmutableOneof(field->real_containing_oneof());
}

Error collect(const Message& message, Mask& m, const MaskOptions& options, int depth);

// Walks every message element of a list or map into one wildcard mask.
Error collectElements(const Message& message, const FieldDescriptor* field, Mask& entry, const MaskOptions& options,
                      int depth) {
  const auto* r = message.GetReflection();
  // An outer list may have left a wildcard here from an earlier element; continuing it keeps the
  // union.
  MaskPtr any = entry.Any ? entry.Any : mask::New();
  const std::string& type = message.GetDescriptor()->name();
  for (int i = 0, n = r->FieldSize(message, field); i < n; ++i) {
    const Message& element = r->GetRepeatedMessage(message, field, i);
    if (!field->is_map()) {
      if (Error err = collect(element, *any, options, depth + 1)) return errors::Wrap(err, type + "[" + std::to_string(i) + "]");
      continue;
    }
    const FieldDescriptor* valueField = element.GetDescriptor()->map_value();
    Error err = collect(element.GetReflection()->GetMessage(element, valueField), *any, options, depth + 1);
    if (!err) continue;
    return errors::Wrap(err, type + "[" + MapKeyToFieldKey(element) + "]");
  }
  entry.Any = std::move(any);
  return nullptr;
}

Error collect(const Message& message, Mask& m, const MaskOptions& options, int depth) {
  // The root is at depth 0, so a chain of kMaxDepth messages passes and one more fails.
  if (depth >= mask::kMaxDepth) return mask::ErrRecursionTooDeep();
  const auto* descriptor = message.GetDescriptor();
  const auto* r = message.GetReflection();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* field = descriptor->field(i);
    bool set = internal::IsSet(message, field);
    if (shouldSkipImmutable(field, set, options)) continue;
    // The lookup inserts a null entry for a new name, so the end of the loop body must fill it or
    // erase it.
    MaskPtr& slot = m.FieldParts[field->name()];
    MaskPtr entry = slot ? slot : mask::New();
    bool store = true;
    if (!set) {
      // An unset field is reset.
    } else if (field->is_repeated()) {
      const FieldDescriptor* element = field->is_map() ? field->message_type()->map_value() : field;
      if (element->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        TARVIX_RETURN_IF_ERROR(collectElements(message, field, *entry, options, depth));
      } else {
        store = false;  // a list or map of scalars that holds values
      }
    } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (Error err = collect(r->GetMessage(message, field), *entry, options, depth + 1)) {
        return errors::Wrap(err, descriptor->name());
      }
    } else {
      // Only a field with explicit presence can be set to its default.
      store = internal::EqualsDefault(message, field);
    }
    if (store) {
      slot = std::move(entry);
    } else if (!slot) {
      // Erased only if no earlier element stored an entry: one element with b empty keeps b named
      // though the next element sets it.
      m.FieldParts.erase(field->name());
    }
  }
  return nullptr;
}

}  // namespace

MaskOption WithImmutables() {
  return [](MaskOptions& o) { o.immutables = true; };
}

Result<mask::MaskPtr> ResetMaskFromMessage(const google::protobuf::Message* message,
                                           const std::vector<MaskOption>& options) {
  if (message == nullptr) return MaskPtr();
  MaskOptions resolved;
  for (const auto& option : options) option(resolved);
  MaskPtr m = mask::New();
  if (Error err = collect(*message, *m, resolved, 0)) {
    return errors::Wrap(err, "failed to collect modification mask");
  }
  return m;
}

}  // namespace tarvix::fieldmask
