/*
 * Reads the validation rules, behaviours and comment that a protobuf field descriptor carries and
 * decides from them, and from the mode, how the field is treated. The functions keep no state of
 * their own. Comment text comes from the caller's callback if one is set, otherwise from the
 * schema docs.
 */
#include "cli/api/inschema/field_rules.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>

#include "buf/validate/validate.pb.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/schemadocs.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::inschema {

bool ValidationRequired(const google::protobuf::FieldDescriptor& field) {
  const google::protobuf::FieldOptions& o = field.options();
  return o.HasExtension(buf::validate::field) && o.GetExtension(buf::validate::field).required();
}

namespace {

bool behaviorListed(const google::protobuf::RepeatedField<tarvix::FieldBehavior>& behaviors, int behavior) {
  return std::find(behaviors.begin(), behaviors.end(), behavior) != behaviors.end();
}

}  // namespace

bool HasBehavior(const google::protobuf::FieldDescriptor& field, int behavior) {
  return behaviorListed(field.options().GetRepeatedExtension(tarvix::field_behavior), behavior);
}

// The list is scanned once per rule. An immutable field passes in create mode and fails in update
// mode, an identifier the other way round; other modes test only for output-only.
bool Settable(const google::protobuf::FieldDescriptor& field, MethodMode mode) {
  // The behaviours read once for the three rules.
  const auto& behaviors = field.options().GetRepeatedExtension(tarvix::field_behavior);
  if (behaviorListed(behaviors, tarvix::OUTPUT_ONLY)) return false;
  if (mode == MethodMode::Update && behaviorListed(behaviors, tarvix::IMMUTABLE)) return false;
  if (mode == MethodMode::Create && behaviorListed(behaviors, tarvix::IDENTIFIER)) return false;
  return true;
}

bool IsResourceMetadata(const google::protobuf::FieldDescriptor& field) {
  // message_type() is null for a scalar field, so that test must come before full_name() is read.
  return field.name() == "metadata" && !field.is_repeated() && field.message_type() != nullptr &&
         field.message_type()->full_name() == "tarvix.common.v1.ResourceMetadata";
}

bool NameRequired(const SchemaOptions& opts) { return opts.mode == MethodMode::Create && !opts.resourceUnnamed; }

Result<std::string> CommentOf(const SchemaOptions& opts, const std::string& fullName,
                              const google::protobuf::FileDescriptor& file) {
  // The callback wins even for an element of the process-wide pool.
  if (opts.comments) return opts.comments(fullName);
  // An element of the process-wide pool exists: a miss in the comment index
  // is an element without a comment, and most fields have none.
  if (schemadocs::InGeneratedPool(file)) {
    return schemadocs::KnownElementComment(fullName);
  }
  return schemadocs::LeadingComment(fullName);
}

Result<std::string_view> CommentViewOf(const SchemaOptions& opts, const std::string& fullName,
                                       const google::protobuf::FileDescriptor& file, std::string& held) {
  // This condition mirrors the order in CommentOf, so both functions give the same text.
  if (!opts.comments && schemadocs::InGeneratedPool(file)) return schemadocs::KnownElementCommentView(fullName);
  Result<std::string> comment = CommentOf(opts, fullName, file);
  if (!comment.ok()) return comment.error();
  // The returned view points into held, so it is valid only while the caller keeps held alive and
  // unchanged.
  held = std::move(*comment);
  return std::string_view(held);
}

std::string EscapeMarkup(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  // Going byte by byte is sound for UTF-8, whose multi-byte sequences contain no ASCII bytes. Each
  // replaced character grows from one byte to six.
  for (char c : json) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace tarvix::inschema
