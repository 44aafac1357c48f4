/*
 * Spells schema names as flags, commands and headings, and answers the engine's questions about
 * methods, fields and oneofs. The answers rest on a method's name, the full name of its output
 * type, and the extensions in the options of methods, fields and oneofs. FamilyOf and ModeOf share
 * one test for updates, so a method marked as an updater can get the update flow without being
 * named Update. The functions here keep no state and can be called in any order.
 */
#include "cli/api/engine/schema_info.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cctype>

#include "buf/validate/validate.pb.h"
#include "sdk/schemadocs/schemadocs.h"
#include "sdk/schemadocs/service_deprecation.h"
#include "sdk/schemadocs/service_shape.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

namespace {

bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Both spellings differ just in splitRuns, which decides whether a run of capitals ends before its
// last letter. For "NVLInstance" the "I" follows a capital and precedes a lower-case "n": with
// splitRuns the result is "nvl-instance", without it "nvlinstance".
std::string kebab(std::string_view name, bool splitRuns) {
  std::string out(name);
  // Most names are snake case: underscores become dashes in place.
  if (std::none_of(name.begin(), name.end(), upper)) {
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
  }
  out.clear();
  out.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '_') {
      out += '-';
      continue;
    }
    if (upper(c)) {
      // A digit counts as lower case here, so "ipv4Address" breaks before the "A". A capital at
      // the very end has no next letter and stays in its run: "GetID" gives "get-id" in both
      // spellings.
      bool prevLowerOrDigit = i > 0 && lowerOrDigit(name[i - 1]);
      // The last capital of a run that starts a new word: "NVLInstance".
      bool endsRun = splitRuns && i > 0 && upper(name[i - 1]) && i + 1 < name.size() && name[i + 1] >= 'a' &&
                     name[i + 1] <= 'z';
      if ((prevLowerOrDigit || endsRun) && !out.empty() && out.back() != '-') out += '-';
      out += static_cast<char>(c - 'A' + 'a');
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string KebabCase(std::string_view name) { return kebab(name, false); }
std::string MethodKebabCase(std::string_view name) { return kebab(name, true); }

std::string UpperCamelCase(std::string_view name) {
  std::string out;
  bool up = true;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // An underscore before a digit stays, as in the generated type names
    // ("postgresql_config_16" is the case type PostgresqlConfig_16): without
    // it "a_1_2" and "a_12" would read alike.
    if (c == '_' && !(i + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1])))) {
      up = true;
      continue;
    }
    // A kept underscore passes through here unchanged and clears the flag; the digit after it has
    // no case to lose. The cast matters because toupper is undefined for negative char values.
    out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    up = false;
  }
  return out;
}

namespace {

// A field that is missing, repeated or of another type counts as absent, so a list of tokens does
// not make a method paged.
bool hasStringField(const pb::Descriptor& message, const char* name) {
  const pb::FieldDescriptor* f = message.FindFieldByName(name);
  return f != nullptr && !f->is_repeated() && f->type() == pb::FieldDescriptor::TYPE_STRING;
}

bool hasFieldBehavior(const pb::FieldDescriptor& field, tarvix::FieldBehavior behavior) {
  const auto& opts = field.options();
  for (int i = 0; i < opts.ExtensionSize(tarvix::field_behavior); ++i) {
    if (opts.GetExtension(tarvix::field_behavior, i) == behavior) return true;
  }
  return false;
}

}  // namespace

namespace {
constexpr std::string_view kOperationType = "tarvix.common.v1.Operation";
}  // namespace

bool ReturnsOperation(const pb::MethodDescriptor& method) { return method.output_type()->full_name() == kOperationType; }
bool ReturnsOperation(const schemadocs::MethodShape& method) { return method.outputType == kOperationType; }

namespace {
constexpr std::string_view kAlphaOperationType = "tarvix.common.v1alpha1.Operation";
}  // namespace

bool ReturnsAlphaOperation(const pb::MethodDescriptor& method) {
  return method.output_type()->full_name() == kAlphaOperationType;
}
bool ReturnsAlphaOperation(const schemadocs::MethodShape& method) { return method.outputType == kAlphaOperationType; }

bool IsAggregated(const pb::MethodDescriptor& method) { return IsAggregated(method.name()); }

// The length test must come first: for "List" the subtraction 4 - 10 would wrap around and substr
// would throw.
bool IsAggregated(std::string_view name) {
  std::string_view suffix = "Aggregated";
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

namespace {

bool hasMethodBehavior(const pb::MethodDescriptor& method, tarvix::MethodBehavior behavior) {
  const auto& opts = method.options();
  for (int i = 0; i < opts.ExtensionSize(tarvix::method_behavior); ++i) {
    if (opts.GetExtension(tarvix::method_behavior, i) == behavior) return true;
  }
  return false;
}

// An update by another name: it sends a reset mask as Update does.
bool updates(const pb::MethodDescriptor& method) {
  return method.name() == "Update" || hasMethodBehavior(method, tarvix::METHOD_UPDATER);
}

}  // namespace

bool IsWithoutGet(const pb::MethodDescriptor& method) { return hasMethodBehavior(method, tarvix::METHOD_WITHOUT_GET); }

Family FamilyOf(const pb::MethodDescriptor& method) { return FamilyOf(method, method.output_type()->full_name()); }

// The order of the tests decides. The paginated mark wins over name and output type; a List
// without both token fields falls through to the later tests; and Update is settled by name before
// the output type is looked at.
Family FamilyOf(const pb::MethodDescriptor& method, std::string_view outputType) {
  if (hasMethodBehavior(method, tarvix::METHOD_PAGINATED)) return Family::kList;
  if ((method.name() == "List" || method.name() == "ListAggregated") &&
      hasStringField(*method.input_type(), "page_token") && hasStringField(*method.output_type(), "next_page_token")) {
    return Family::kList;
  }
  // An update answers with an operation, or, named Update, with the
  // updated resource itself: the update flow is the same until the answer.
  if (method.name() == "Update") return Family::kUpdate;
  // The updater mark counts here just for methods that answer with an operation. One that answers
  // with another message is kRead, though ModeOf still gives it kUpdate.
  if (outputType == kOperationType || outputType == kAlphaOperationType) {
    return updates(method) ? Family::kUpdate : Family::kOperation;
  }
  return Family::kRead;
}

// Names are matched whole: "CreateDefault" is kPlain here although CreatesResource accepts it by
// prefix. "UpdateBulk" gets the update field rules, but FamilyOf has no case for that name, so
// without a mark its family follows from its output.
MethodMode ModeOf(const pb::MethodDescriptor& method) {
  if (updates(method) || method.name() == "UpdateBulk") return MethodMode::kUpdate;
  if (method.name() == "Create") return MethodMode::kCreate;
  return MethodMode::kPlain;
}

bool CreatesResource(const pb::MethodDescriptor& method) { return method.name().starts_with("Create"); }

bool IsOutputOnly(const pb::FieldDescriptor& field) { return hasFieldBehavior(field, tarvix::OUTPUT_ONLY); }
bool IsImmutable(const pb::FieldDescriptor& field) { return hasFieldBehavior(field, tarvix::IMMUTABLE); }
bool IsIdentifier(const pb::FieldDescriptor& field) { return hasFieldBehavior(field, tarvix::IDENTIFIER); }
bool IsMeaningfulEmptyValue(const pb::FieldDescriptor& field) {
  return hasFieldBehavior(field, tarvix::MEANINGFUL_EMPTY_VALUE);
}

bool IsValidationRequired(const pb::FieldDescriptor& field) {
  const auto& opts = field.options();
  return opts.HasExtension(buf::validate::field) && opts.GetExtension(buf::validate::field).required();
}

bool IsValidationRequired(const pb::OneofDescriptor& oneof) {
  const auto& opts = oneof.options();
  return opts.HasExtension(buf::validate::oneof) && opts.GetExtension(buf::validate::oneof).required();
}

// Comparing names, not descriptor pointers, recognises the message from whichever descriptor pool
// it came.
bool IsResourceMetadata(const pb::Descriptor& message) {
  return message.full_name() == "tarvix.common.v1.ResourceMetadata";
}

std::string DeprecationDetailsJSON(const pb::FieldDescriptor& field) {
  const auto& opts = field.options();
  if (!opts.HasExtension(tarvix::field_deprecation_details)) return "";
  return schemadocs::DeprecationDetailsJSON(opts.GetExtension(tarvix::field_deprecation_details));
}

std::string Comment(std::string_view fullName) {
  // An unknown element reads as one without a comment, so whether the name
  // is known need not be asked.
  return schemadocs::KnownElementComment(fullName);
}

}  // namespace tarvix::engine
