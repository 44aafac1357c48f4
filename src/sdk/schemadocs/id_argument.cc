/*
 * Decides from a method's name and request type whether its command takes the resource ID, by
 * searching the fields that the operation lets the caller set.
 */
#include "sdk/schemadocs/id_argument.h"

#include <google/protobuf/descriptor.h>

#include "tarvix/annotations.pb.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

enum class Mode { kPlain, kCreate, kUpdate };

// field_behavior is a repeated extension, so one field can carry several behaviours.
bool hasBehavior(const FD& field, ::tarvix::FieldBehavior behavior) {
  const auto& opts = field.options();
  for (int i = 0; i < opts.ExtensionSize(::tarvix::field_behavior); ++i) {
    if (opts.GetExtension(::tarvix::field_behavior, i) == behavior) return true;
  }
  return false;
}

bool selectedIn(const FD& f, Mode mode) {
  if (hasBehavior(f, ::tarvix::OUTPUT_ONLY)) return false;
  if (mode == Mode::kUpdate && hasBehavior(f, ::tarvix::IMMUTABLE)) return false;
  if (mode == Mode::kCreate && hasBehavior(f, ::tarvix::IDENTIFIER)) return false;
  return true;
}

// The depth limit ends the search in types that contain themselves through "spec": the request is
// depth 0 and nothing below depth 4 is visited.
bool hasIDFlag(const pb::Descriptor& type, Mode mode, int depth) {
  for (int i = 0; i < type.field_count(); ++i) {
    const FD& f = *type.field(i);
    // A field left out here also hides all that lies beneath it, such as an output-only "metadata"
    // with its id.
    if (!selectedIn(f, mode)) continue;
    if (f.name() == "id" && f.cpp_type() != FD::CPPTYPE_MESSAGE && !f.is_repeated()) return true;
    if (depth < 4 && f.cpp_type() == FD::CPPTYPE_MESSAGE && !f.is_repeated() &&
        (f.name() == "spec" ||
         (f.name() == "metadata" && f.message_type()->full_name() == "tarvix.common.v1.ResourceMetadata"))) {
      if (hasIDFlag(*f.message_type(), mode, depth + 1)) return true;
    }
  }
  return false;
}

}  // namespace

bool TakesIDArgument(const pb::MethodDescriptor& method) {
  Mode mode = Mode::kPlain;
  // Names are compared whole; any other method, such as "Get", stays in plain mode and may use
  // identifier and immutable fields.
  if (method.name() == "Update" || method.name() == "UpdateBulk") mode = Mode::kUpdate;
  if (method.name() == "Create") mode = Mode::kCreate;
  return hasIDFlag(*method.input_type(), mode, 0);
}

}  // namespace tarvix::schemadocs
