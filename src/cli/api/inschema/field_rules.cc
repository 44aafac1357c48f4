#include "cli/api/inschema/field_rules.h"

#include <google/protobuf/descriptor.h>

#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/text/strings.h"
#include "base/text/utf8.h"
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

bool Settable(const google::protobuf::FieldDescriptor& field, MethodMode mode) {
  // The behaviours read once for the three rules.
  const auto& behaviors = field.options().GetRepeatedExtension(tarvix::field_behavior);
  if (behaviorListed(behaviors, tarvix::OUTPUT_ONLY)) return false;
  if (mode == MethodMode::Update && behaviorListed(behaviors, tarvix::IMMUTABLE)) return false;
  if (mode == MethodMode::Create && behaviorListed(behaviors, tarvix::IDENTIFIER)) return false;
  return true;
}

bool IsResourceMetadata(const google::protobuf::FieldDescriptor& field) {
  return field.name() == "metadata" && !field.is_repeated() && field.message_type() != nullptr &&
         field.message_type()->full_name() == "tarvix.common.v1.ResourceMetadata";
}

bool NameRequired(const SchemaOptions& opts) { return opts.mode == MethodMode::Create && !opts.resourceUnnamed; }

Result<std::string> CommentOf(const SchemaOptions& opts, const std::string& fullName,
                              const google::protobuf::FileDescriptor& file) {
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
  if (!opts.comments && schemadocs::InGeneratedPool(file)) return schemadocs::KnownElementCommentView(fullName);
  Result<std::string> comment = CommentOf(opts, fullName, file);
  if (!comment.ok()) return comment.error();
  held = std::move(*comment);
  return std::string_view(held);
}

namespace {

using Rules = buf::validate::FieldRules;

// The integer nearest to zero within the bounds the schema states (gte, gt,
// lte); none when zero is within them.
template <class R>
std::optional<long double> integerSample(const R& r) {
  long double v = 0;
  if (r.has_gte() && v < static_cast<long double>(r.gte())) v = static_cast<long double>(r.gte());
  if (r.has_gt() && v <= static_cast<long double>(r.gt())) v = static_cast<long double>(r.gt()) + 1;
  if (r.has_lte() && v > static_cast<long double>(r.lte())) v = static_cast<long double>(r.lte());
  if (v == 0) return std::nullopt;
  return v;
}

std::string integerText(std::optional<long double> v) {
  if (!v) return std::string();
  return nlohmann::json(static_cast<long long>(*v)).dump();
}

template <class R>
std::string floatSample(const R& r) {
  double v = 0;
  if (r.has_gte() && v < r.gte()) v = r.gte();
  if (r.has_gt() && v <= r.gt()) v = r.has_lte() && r.lte() < r.gt() + 1 ? (r.gt() + r.lte()) / 2 : r.gt() + 1;
  if (r.has_lte() && v > r.lte()) v = r.lte();
  if (v == 0 || !std::isfinite(v)) return std::string();
  return nlohmann::json(v).dump();
}

// Texts of the kinds that names, paths and versions take, shortest first.
constexpr const char* kSampleTexts[] = {"a", "a1", "abc", "a-1", "a.b", "/a", "0", "1", "1.0", "1.00", "0.0.0"};

std::string stringSample(const buf::validate::StringRules& r) {
  const size_t least = r.has_min_len() ? static_cast<size_t>(r.min_len()) : 0;
  if (least == 0 && !r.has_pattern()) return std::string();
  std::optional<RE2> pattern;
  if (r.has_pattern()) {
    RE2::Options opts;
    opts.set_log_errors(false);
    pattern.emplace(r.pattern(), opts);
    if (!pattern->ok()) return std::string();
  }
  auto fits = [&](const std::string& text) {
    const size_t length = text::RuneCount(text);
    if (length < least || (r.has_max_len() && length > r.max_len())) return false;
    return !pattern || RE2::PartialMatch(text, *pattern);
  };
  if (fits("")) return std::string();
  std::vector<std::string> tried(std::begin(kSampleTexts), std::end(kSampleTexts));
  tried.push_back(std::string(least, 'a'));
  for (const std::string& text : tried) {
    if (fits(text)) return nlohmann::json(text).dump();
  }
  return std::string();
}

std::string scalarSample(const Rules& rules) {
  switch (rules.type_case()) {
    case Rules::kString: return stringSample(rules.string());
    case Rules::kInt32: return integerText(integerSample(rules.int32()));
    case Rules::kInt64: return integerText(integerSample(rules.int64()));
    case Rules::kUint32: return integerText(integerSample(rules.uint32()));
    case Rules::kUint64: return integerText(integerSample(rules.uint64()));
    case Rules::kSint32: return integerText(integerSample(rules.sint32()));
    case Rules::kSint64: return integerText(integerSample(rules.sint64()));
    case Rules::kFixed32: return integerText(integerSample(rules.fixed32()));
    case Rules::kFixed64: return integerText(integerSample(rules.fixed64()));
    case Rules::kSfixed32: return integerText(integerSample(rules.sfixed32()));
    case Rules::kSfixed64: return integerText(integerSample(rules.sfixed64()));
    case Rules::kDouble: return floatSample(rules.double_());
    case Rules::kFloat: return floatSample(rules.float_());
    default: return std::string();
  }
}

// The alternatives of a required enum, which takes no zero value.
std::string enumSample(const google::protobuf::FieldDescriptor& field) {
  if (!ValidationRequired(field)) return std::string();
  const google::protobuf::EnumDescriptor& e = *field.enum_type();
  std::string alternatives;
  bool dropped = false;
  for (int i = 0; i < e.value_count(); ++i) {
    if (e.value(i)->number() == 0) {
      dropped = true;
      continue;
    }
    if (!alternatives.empty()) alternatives += '|';
    alternatives += nlohmann::json(text::ToLower(e.value(i)->name())).dump();
  }
  return dropped ? alternatives : std::string();
}

}  // namespace

std::string SampleValue(const google::protobuf::FieldDescriptor& field) {
  if (field.is_map() || field.cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) return std::string();
  if (field.cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_ENUM) return enumSample(field);
  const google::protobuf::FieldOptions& o = field.options();
  if (!o.HasExtension(buf::validate::field)) return std::string();
  const Rules& rules = o.GetExtension(buf::validate::field);
  if (!field.is_repeated()) return scalarSample(rules);
  if (rules.has_repeated() && rules.repeated().has_items()) return scalarSample(rules.repeated().items());
  return std::string();
}

std::string EscapeMarkup(const std::string& json) {
  std::string out;
  out.reserve(json.size());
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
