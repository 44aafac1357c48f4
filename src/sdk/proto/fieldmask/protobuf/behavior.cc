/*
 * Each query scans the repeated extension on the descriptor's options and answers true at the
 * first matching entry, so an absent or empty list gives false.
 */
#include "sdk/proto/fieldmask/protobuf/behavior.h"

#include <google/protobuf/descriptor.h>

#include "tarvix/annotations.pb.h"

namespace tarvix::fieldmask {
namespace {

template <class Options, class Extension>
bool holds(const Options& options, const Extension& extension, tarvix::FieldBehavior b) {
  for (int i = 0; i < options.ExtensionSize(extension); ++i) {
    if (options.GetExtension(extension, i) == b) return true;
  }
  return false;
}

}  // namespace

bool IsImmutableField(const google::protobuf::FieldDescriptor* field) {
  return holds(field->options(), tarvix::field_behavior, tarvix::IMMUTABLE);
}

bool IsOutputOnlyField(const google::protobuf::FieldDescriptor* field) {
  return holds(field->options(), tarvix::field_behavior, tarvix::OUTPUT_ONLY);
}

bool IsImmutableOneof(const google::protobuf::OneofDescriptor* oneof) {
  // A null oneof is accepted, so the result of containing_oneof() can be passed in directly for a
  // field outside any oneof.
  if (oneof == nullptr || oneof->is_synthetic()) return false;
  return holds(oneof->options(), tarvix::oneof_behavior, tarvix::IMMUTABLE);
}

}  // namespace tarvix::fieldmask
