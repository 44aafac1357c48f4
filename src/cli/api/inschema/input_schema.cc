/*
 * Walks a request message's descriptor and writes the JSON Schema of the body that the CLI accepts
 * for it. InputSchema makes one Builder per call, whose recursion goes from a message to its
 * fields, to their values and, through a reference, to the messages they name. Those nested
 * messages land in a shared definitions table, each built once, while the request itself forms the
 * root. The mode decides what is required and what is read-only. A failed comment lookup is
 * remembered while the walk goes on and is returned at the end in place of the text.
 */
#include "cli/api/inschema/input_schema.h"

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "buf/validate/validate.pb.h"
#include "cli/api/inschema/field_rules.h"

namespace tarvix::inschema {

namespace pb = google::protobuf;
using json = nlohmann::json;

namespace {

constexpr const char* kSchemaURI = "https://json-schema.org/draft/2020-12/schema";
constexpr const char* kDescription =
    "Use proto field names and symbolic enum names. Use numbers for 32-bit integer fields. Omit unset message "
    "fields. Integer bounds apply only to numeric values. The CLI combines the body with positional arguments and "
    "flags. Explicit flags override values in the body. If you combine inputs, check required fields in the "
    "combined request.";
constexpr const char* kIdentifiers = " Supply required identifiers in the body or on the command line, where supported.";
constexpr const char* kPatch = " Use --patch with a partial body.";
constexpr const char* kPreflight = " The required preflight inputs depend on the action.";
// The definition of the request's own resource metadata, whose required
// fields differ from the plain one's.
constexpr const char* kMetadataVariant = "tarvix.common.v1.ResourceMetadata:1";

json scalarSchema(const pb::FieldDescriptor& f) {
  using F = pb::FieldDescriptor;
  // valueSchema takes message and enum fields before it calls this, so the default is only a
  // fallback that accepts any value.
  switch (f.type()) {
    case F::TYPE_STRING:
      return {{"type", "string"}};
    case F::TYPE_BOOL:
      return {{"type", "boolean"}};
    case F::TYPE_BYTES:
      return {{"contentEncoding", "base64"}, {"type", "string"}};
    case F::TYPE_INT32:
    case F::TYPE_SINT32:
    case F::TYPE_SFIXED32:
      return {{"maximum", INT32_MAX}, {"minimum", INT32_MIN}, {"type", "integer"}};
    case F::TYPE_UINT32:
    case F::TYPE_FIXED32:
      return {{"maximum", UINT32_MAX}, {"minimum", 0}, {"type", "integer"}};
    case F::TYPE_INT64:
    case F::TYPE_SINT64:
    case F::TYPE_SFIXED64:
      // Protobuf JSON writes 64-bit integers as decimal strings, so both the number 5 and the
      // string "5" pass. The limits stand only in the number branch.
      return {{"anyOf", json::array({json{{"maximum", INT64_MAX}, {"minimum", INT64_MIN}, {"type", "integer"}},
                                     json{{"pattern", "^-?[0-9]+$"}, {"type", "string"}}})}};
    case F::TYPE_UINT64:
    case F::TYPE_FIXED64:
      return {{"anyOf", json::array({json{{"maximum", UINT64_MAX}, {"minimum", 0}, {"type", "integer"}},
                                     json{{"pattern", "^[0-9]+$"}, {"type", "string"}}})}};
    case F::TYPE_DOUBLE:
    case F::TYPE_FLOAT:
      return {{"anyOf", json::array({json{{"type", "number"}}, json{{"enum", {"NaN", "Infinity", "-Infinity"}}}})}};
    default:
      return json::object();
  }
}

// The bounds of a numeric rule set (gte, lte, gt) written into schema.
template <class Rules>
void applyBounds(json& schema, const Rules& r) {
  // Assignment overwrites the limits from scalarSchema: with gte 1 and lte 65535 a uint32 goes
  // from 0..4294967295 to 1..65535. A gt rule has its own keyword, so the type's minimum stays
  // beside it.
  if (r.has_gte()) schema["minimum"] = r.gte();
  if (r.has_lte()) schema["maximum"] = r.lte();
  if (r.has_gt()) schema["exclusiveMinimum"] = r.gt();
}

void applyScalarRules(json& schema, const buf::validate::FieldRules& rules) {
  using R = buf::validate::FieldRules;
  // For a 64-bit field the bounds land beside anyOf, where JSON Schema applies them to numbers and
  // ignores them for the string form.
  switch (rules.type_case()) {
    case R::kString: {
      const auto& s = rules.string();
      if (s.has_min_len()) schema["minLength"] = s.min_len();
      if (s.has_max_len()) schema["maxLength"] = s.max_len();
      if (s.has_pattern()) schema["pattern"] = s.pattern();
      return;
    }
    case R::kInt32: applyBounds(schema, rules.int32()); return;
    case R::kInt64: applyBounds(schema, rules.int64()); return;
    case R::kUint32: applyBounds(schema, rules.uint32()); return;
    case R::kUint64: applyBounds(schema, rules.uint64()); return;
    case R::kSint32: applyBounds(schema, rules.sint32()); return;
    case R::kSint64: applyBounds(schema, rules.sint64()); return;
    case R::kFixed32: applyBounds(schema, rules.fixed32()); return;
    case R::kFixed64: applyBounds(schema, rules.fixed64()); return;
    case R::kSfixed32: applyBounds(schema, rules.sfixed32()); return;
    case R::kSfixed64: applyBounds(schema, rules.sfixed64()); return;
    case R::kDouble: applyBounds(schema, rules.double_()); return;
    case R::kFloat: applyBounds(schema, rules.float_()); return;
    default: return;
  }
}

// The definitions, the variant's required names and the first error pile up over the walk and are
// not reset between builds, so one instance serves one Build.
class Builder {
 public:
  explicit Builder(const SchemaOptions& opts) : opts_(opts) {}

  Result<std::string> Build(const pb::Descriptor& request) {
    // Must run first: the walk fills defs_ and err_, which are read below.
    json schema = messageSchema(request, true, false);
    schema["$schema"] = kSchemaURI;
    schema["x-tarvix-input"] = "request";
    std::string description = kDescription;
    if (opts_.mode == MethodMode::Update) {
      description = description + kIdentifiers + kPatch;
    } else if (opts_.preflight) {
      description = description + kIdentifiers + kPreflight;
    }
    schema["description"] = description;
    if (!defs_.empty()) schema["$defs"] = defs_;
    if (err_) return err_;
    // The escapes go in after dump, because a backslash put in earlier would itself be escaped.
    // Invalid UTF-8 becomes the replacement character, where the default handler would throw.
    return EscapeMarkup(schema.dump(-1, ' ', false, json::error_handler_t::replace));
  }

 private:
  // isRequest: the request itself; variant: the request's own resource
  // metadata, which the client and the create rule treat apart.
  json messageSchema(const pb::Descriptor& d, bool isRequest, bool variant) {
    json properties = json::object();
    json required = json::array();
    bool update = opts_.mode == MethodMode::Update;
    for (int i = 0; i < d.field_count(); ++i) {
      const pb::FieldDescriptor& f = *d.field(i);
      // Only the request's own metadata field gets the variant, and not in update mode. A deeper
      // field of the same type uses the plain definition, so both can stand in $defs.
      bool metadataVariant = isRequest && !update && IsResourceMetadata(f);
      // Comes before the variantRequired_ test below, because this call builds the variant
      // definition that fills that list.
      properties[f.name()] = fieldSchema(f, metadataVariant);
      // An update body may be partial, so no field is listed as required at any depth.
      if (update) continue;
      if (metadataVariant) {
        // Metadata is required only if something inside it is, whatever its own rule says. A
        // create request for a named resource has "name" in that list, so metadata is required
        // too.
        if (!variantRequired_.empty()) required.push_back(f.name());
        continue;
      }
      if (!ValidationRequired(f)) continue;
      if (f.name() == "parent_id" && ((isRequest && opts_.parentFilled) || variant)) continue;
      required.push_back(f.name());
    }
    if (variant && NameRequired(opts_) && d.FindFieldByName("name") != nullptr) {
      // The name stands in declaration order among the rule-required fields.
      json ordered = json::array();
      // With fields declared a, name, b and only b required so far, this gives name, b, where
      // appending would give b, name. A name that is already listed is not doubled.
      for (int i = 0; i < d.field_count(); ++i) {
        const std::string& name = d.field(i)->name();
        bool listed = std::find(required.begin(), required.end(), name) != required.end();
        if (listed || name == "name") ordered.push_back(name);
      }
      required = std::move(ordered);
    }
    json schema = {{"additionalProperties", false}, {"properties", properties}, {"type", "object"}};
    if (!required.empty()) schema["required"] = required;
    json allOf = json::array();
    // The descriptor puts real oneofs before the synthetic ones that proto3 makes for optional
    // fields, so this count leaves the synthetic ones out.
    for (int i = 0; i < d.real_oneof_decl_count(); ++i) {
      const pb::OneofDescriptor& o = *d.oneof_decl(i);
      json members = json::array();
      for (int k = 0; k < o.field_count(); ++k) members.push_back(json{{"required", json::array({o.field(k)->name()})}});
      json alternatives = members;
      bool oneofRequired = o.options().HasExtension(buf::validate::oneof) &&
                           o.options().GetExtension(buf::validate::oneof).required();
      // oneOf passes when exactly one alternative holds. With members a and b, a body with both
      // matches two and fails, and a body with neither matches only the added "not" branch and
      // passes. Without that branch exactly one member must be set.
      if (!oneofRequired || update) alternatives.push_back(json{{"not", {{"anyOf", members}}}});
      allOf.push_back(json{{"oneOf", alternatives}});
    }
    if (!allOf.empty()) schema["allOf"] = allOf;
    return schema;
  }

  // "#/$defs/<key>", adding the definition on first use.
  std::string reference(const pb::Descriptor& d, bool variant) {
    std::string key = variant ? kMetadataVariant : d.full_name();
    if (!defs_.contains(key)) {
      defs_[key] = json::object();  // reserved first: a message may refer to itself
      if (variant) variantRequired_ = json::array();
      json def = messageSchema(d, false, variant);
      if (variant && def.contains("required")) variantRequired_ = def["required"];
      defs_[key] = std::move(def);
    }
    return "#/$defs/" + key;
  }

  json valueSchema(const pb::FieldDescriptor& f, bool dropZero, bool variant) {
    if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
      const std::string& name = f.message_type()->full_name();
      // Protobuf JSON writes these two types as strings, so they are caught before the general
      // reference. "1.5s" fits the duration pattern, "1.5" does not.
      if (name == "google.protobuf.Timestamp") return {{"format", "date-time"}, {"type", "string"}};
      if (name == "google.protobuf.Duration") return {{"pattern", "^-?[0-9]+(\\.[0-9]+)?s$"}, {"type", "string"}};
      return {{"$ref", reference(*f.message_type(), variant)}};
    }
    if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      json names = json::array();
      const pb::EnumDescriptor& e = *f.enum_type();
      for (int i = 0; i < e.value_count(); ++i) {
        // In a field without presence, 0 cannot be told from unset, so a required field does not
        // offer it. Comparing the number also drops aliases of zero.
        if (dropZero && e.value(i)->number() == 0) continue;
        names.push_back(e.value(i)->name());
      }
      return {{"enum", names}, {"type", "string"}};
    }
    return scalarSchema(f);
  }

  json fieldSchema(const pb::FieldDescriptor& f, bool variant) {
    const pb::FieldOptions& o = f.options();
    const buf::validate::FieldRules* rules = o.HasExtension(buf::validate::field) ? &o.GetExtension(buf::validate::field) : nullptr;
    json schema;
    // Tested before is_repeated, which is also true for a map: protobuf stores a map as repeated
    // key and value entries.
    if (f.is_map()) {
      schema = {{"additionalProperties", valueSchema(*f.message_type()->map_value(), false, false)}, {"type", "object"}};
      if (rules != nullptr && rules->has_map() && rules->map().has_max_pairs()) {
        schema["maxProperties"] = rules->map().max_pairs();
      }
    } else if (f.is_repeated()) {
      schema = {{"items", valueSchema(f, rules != nullptr && rules->required(), false)}, {"type", "array"}};
      if (rules != nullptr && rules->has_repeated()) {
        const auto& r = rules->repeated();
        if (r.has_min_items()) schema["minItems"] = r.min_items();
        if (r.has_max_items()) schema["maxItems"] = r.max_items();
        if (r.unique()) schema["uniqueItems"] = true;
        // The bounds of each item (ports from 1 to 65535) hold for the items.
        if (r.has_items()) applyScalarRules(schema["items"], r.items());
      }
      // A required list holds at least one element.
      if (rules != nullptr && rules->required() && (!schema.contains("minItems") || schema["minItems"] == 0)) {
        // Only a missing or zero minimum is raised; a min_items of 3 stays 3.
        schema["minItems"] = 1;
      }
    } else {
      schema = valueSchema(f, rules != nullptr && rules->required(), variant);
      if (rules != nullptr) applyScalarRules(schema, *rules);
    }
    Result<std::string> comment = CommentOf(opts_, f.full_name(), *f.file());
    if (!comment.ok()) {
      // Only the first failure is kept, and the walk goes on without this description.
      if (!err_) err_ = comment.error();
    } else if (!comment->empty()) {
      // Description and readOnly belong to the field, not to its type. Draft 2020-12 lets them
      // stand beside $ref, so fields that share a definition can differ in them.
      schema["description"] = *comment;
    }
    // Marked rather than left out: additionalProperties is false, so without the property the
    // schema would reject a body that carries the field.
    if (!Settable(f, opts_.mode)) schema["readOnly"] = true;
    return schema;
  }

  // Held by reference, so the options must outlive the Builder; InputSchema uses a temporary one
  // that ends within the call.
  const SchemaOptions& opts_;
  json defs_ = json::object();
  // Stays empty until reference has built the variant definition.
  json variantRequired_ = json::array();
  Error err_;
};

}  // namespace

Result<std::string> InputSchema(const pb::Descriptor& request, const SchemaOptions& opts) {
  return Builder(opts).Build(request);
}

}  // namespace tarvix::inschema
