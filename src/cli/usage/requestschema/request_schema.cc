/*
 * Turns a protobuf message descriptor into a JSON Schema string. Builder walks the fields
 * recursively: each field gets a schema from its type, which is then narrowed by validation rules
 * and annotated with its comment and read-only state. Nested messages become shared entries under
 * "$defs" and are referred to by "$ref", which also lets recursive messages terminate. Rules and
 * field behaviours come from extension options, which OptionReader parses again with the
 * descriptor pool of the request, so everything is looked up by name at run time.
 */
#include "cli/usage/requestschema/request_schema.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "base/text/strings.h"

namespace tarvix::usage {

namespace pb = google::protobuf;
using json = nlohmann::json;

namespace {

constexpr const char* kSchemaURI = "https://json-schema.org/draft/2020-12/schema";
constexpr const char* kDescription =
    "Use proto field names and symbolic enum names. Use numbers for 32-bit integer fields. Omit unset message "
    "fields. Integer bounds apply only to numeric values. The CLI combines the body with positional arguments and "
    "flags. Explicit flags override values in the body. If you combine inputs, check required fields in the "
    "combined request.";
// Starts with a blank because it is appended directly to the closing full stop of kDescription.
constexpr const char* kIdentifiersSentence =
    " Supply required identifiers in the body or on the command line, where supported.";

// Field behaviour numbers of the annotations schema.
constexpr int kImmutable = 2;
constexpr int kIdentifier = 3;
constexpr int kOutputOnly = 5;
constexpr int kPublicOutputOnly = 8;

// The limits keep their 64-bit integer types in the JSON value, so they are written out exactly
// instead of being rounded as doubles.
json int64Range() { return json{{"type", "integer"}, {"minimum", INT64_MIN}, {"maximum", INT64_MAX}}; }
json uint64Range() { return json{{"type", "integer"}, {"minimum", 0}, {"maximum", UINT64_MAX}}; }

// Schema of a scalar as protobuf's JSON mapping accepts it. 64-bit integers may be numbers or
// decimal strings, and the range is stated just for the number form. Floating-point fields also
// take the three special names, which JSON numbers cannot express.
json scalarSchema(pb::FieldDescriptor::Type type) {
  using F = pb::FieldDescriptor;
  switch (type) {
    case F::TYPE_STRING:
      return {{"type", "string"}};
    case F::TYPE_BOOL:
      return {{"type", "boolean"}};
    case F::TYPE_BYTES:
      return {{"type", "string"}, {"contentEncoding", "base64"}};
    case F::TYPE_INT32:
    case F::TYPE_SINT32:
    case F::TYPE_SFIXED32:
      return {{"type", "integer"}, {"minimum", INT32_MIN}, {"maximum", INT32_MAX}};
    case F::TYPE_UINT32:
    case F::TYPE_FIXED32:
      return {{"type", "integer"}, {"minimum", 0}, {"maximum", UINT32_MAX}};
    case F::TYPE_INT64:
    case F::TYPE_SINT64:
    case F::TYPE_SFIXED64:
      return {{"anyOf", json::array({int64Range(), json{{"type", "string"}, {"pattern", "^-?[0-9]+$"}}})}};
    case F::TYPE_UINT64:
    case F::TYPE_FIXED64:
      return {{"anyOf", json::array({uint64Range(), json{{"type", "string"}, {"pattern", "^[0-9]+$"}}})}};
    case F::TYPE_DOUBLE:
    case F::TYPE_FLOAT:
      return {{"anyOf", json::array({json{{"type", "number"}}, json{{"enum", {"NaN", "Infinity", "-Infinity"}}}})}};
    // valueSchema deals with enums and messages itself, so this is a fallback; an empty schema
    // accepts any value.
    default:
      return json::object();
  }
}

// The well-known types whose JSON form is not an object of their fields.
std::optional<json> wellKnownSchema(const pb::Descriptor& d) {
  const std::string& name = d.full_name();
  using F = pb::FieldDescriptor;
  if (name == "google.protobuf.Timestamp") return json{{"type", "string"}, {"format", "date-time"}};
  if (name == "google.protobuf.Duration") return json{{"type", "string"}, {"pattern", "^-?[0-9]+(\\.[0-9]+)?s$"}};
  if (name == "google.protobuf.FieldMask") return json{{"type", "string"}};
  if (name == "google.protobuf.Struct") return json{{"type", "object"}};
  if (name == "google.protobuf.ListValue") return json{{"type", "array"}};
  if (name == "google.protobuf.Value") return json::object();
  if (name == "google.protobuf.Any") {
    // Other keys stay allowed, since the packed message's own fields appear beside "@type".
    return json{{"type", "object"}, {"properties", {{"@type", {{"type", "string"}}}}}, {"required", {"@type"}}};
  }
  // Wrappers appear in JSON as the bare scalar, so Int64Value gets the same number-or-string
  // schema as an int64 field.
  static const std::map<std::string, F::Type> wrappers = {
      {"google.protobuf.DoubleValue", F::TYPE_DOUBLE}, {"google.protobuf.FloatValue", F::TYPE_FLOAT},
      {"google.protobuf.Int64Value", F::TYPE_INT64},   {"google.protobuf.UInt64Value", F::TYPE_UINT64},
      {"google.protobuf.Int32Value", F::TYPE_INT32},   {"google.protobuf.UInt32Value", F::TYPE_UINT32},
      {"google.protobuf.BoolValue", F::TYPE_BOOL},     {"google.protobuf.StringValue", F::TYPE_STRING},
      {"google.protobuf.BytesValue", F::TYPE_BYTES},
  };
  if (auto it = wrappers.find(name); it != wrappers.end()) return scalarSchema(it->second);
  return std::nullopt;
}

// Options of the schema's own extensions, read by name through reflection,
// so that rules are found whether the descriptors come from the compiled-in
// schema or from a pool built at run time (where they are unknown fields of
// the options message).
class OptionReader {
 public:
  explicit OptionReader(const pb::DescriptorPool* pool) : pool_(pool), factory_(pool) {}

  // The extension's value on options, or null when the schema has no such
  // extension or the options do not set it.
  const pb::Message* Message(const pb::Message& options, const char* extension) {
    auto [msg, ext] = parsed(options, extension);
    if (msg == nullptr || !ext->is_extension() || ext->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return nullptr;
    if (!msg->GetReflection()->HasField(*msg, ext)) return nullptr;
    return &msg->GetReflection()->GetMessage(*msg, ext, &factory_);
  }

  // The numbers of a repeated enum extension.
  std::vector<int> Enums(const pb::Message& options, const char* extension) {
    std::vector<int> out;
    auto [msg, ext] = parsed(options, extension);
    if (msg == nullptr || !ext->is_repeated() || ext->cpp_type() != pb::FieldDescriptor::CPPTYPE_ENUM) return out;
    const pb::Reflection* r = msg->GetReflection();
    for (int i = 0; i < r->FieldSize(*msg, ext); ++i) out.push_back(r->GetRepeatedEnumValue(*msg, ext, i));
    return out;
  }

 private:
  // Gives a copy of options in which the pool's extensions are known fields, and the extension's
  // descriptor, or two nulls if the extension is missing or extends another options type. The
  // types are compared by full name because the same options message can have a different
  // descriptor object in each pool.
  std::pair<const pb::Message*, const pb::FieldDescriptor*> parsed(const pb::Message& options, const char* extension) {
    const pb::FieldDescriptor* ext = pool_->FindExtensionByName(extension);
    if (ext == nullptr || ext->containing_type()->full_name() != options.GetDescriptor()->full_name()) {
      return {nullptr, nullptr};
    }
    // One parsed copy per options object.
    auto key = std::make_pair(&options, ext->containing_type());
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      const pb::Message* prototype = factory_.GetPrototype(ext->containing_type());
      std::unique_ptr<pb::Message> copy(prototype->New());
      // Going through the wire format carries unknown fields along, and parsing them against the
      // pool's type turns them into readable extensions.
      copy->ParseFromString(options.SerializeAsString());
      it = cache_.emplace(key, std::move(copy)).first;
    }
    return {it->second.get(), ext};
  }

  const pb::DescriptorPool* pool_;
  // Must be declared before cache_: members are destroyed in reverse order, and the cached
  // messages must go before the factory that made their types.
  pb::DynamicMessageFactory factory_;
  std::map<std::pair<const pb::Message*, const pb::Descriptor*>, std::unique_ptr<pb::Message>> cache_;
};

// Reflection helpers over a rules message.
const pb::FieldDescriptor* ruleField(const pb::Message& m, const char* name) {
  return m.GetDescriptor()->FindFieldByName(name);
}

// A rule that the message does not define counts as unset. Repeated fields are excluded first
// because HasField may not be called on them.
bool hasRule(const pb::Message& m, const char* name) {
  const pb::FieldDescriptor* f = ruleField(m, name);
  return f != nullptr && !f->is_repeated() && m.GetReflection()->HasField(m, f);
}

const pb::Message* subRules(const pb::Message& m, const char* name) {
  const pb::FieldDescriptor* f = ruleField(m, name);
  if (f == nullptr || f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE || f->is_repeated()) return nullptr;
  if (!m.GetReflection()->HasField(m, f)) return nullptr;
  return &m.GetReflection()->GetMessage(m, f);
}

// A numeric rule value as JSON: exact for integers.
json ruleNumber(const pb::Message& m, const char* name) {
  const pb::FieldDescriptor* f = ruleField(m, name);
  const pb::Reflection* r = m.GetReflection();
  switch (f->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32:
      return r->GetInt32(m, f);
    case pb::FieldDescriptor::CPPTYPE_INT64:
      return r->GetInt64(m, f);
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      return r->GetUInt32(m, f);
    case pb::FieldDescriptor::CPPTYPE_UINT64:
      return r->GetUInt64(m, f);
    case pb::FieldDescriptor::CPPTYPE_DOUBLE:
      return r->GetDouble(m, f);
    case pb::FieldDescriptor::CPPTYPE_FLOAT:
      // Widening is exact, so a float rule of 0.1 is written as 0.10000000149011612.
      return static_cast<double>(r->GetFloat(m, f));
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      return r->GetBool(m, f);
    case pb::FieldDescriptor::CPPTYPE_STRING:
      return r->GetString(m, f);
    default:
      return nullptr;
  }
}

// Needs no presence check: an unset bool reads as its default.
bool ruleBool(const pb::Message& m, const char* name) {
  const pb::FieldDescriptor* f = ruleField(m, name);
  return f != nullptr && f->cpp_type() == pb::FieldDescriptor::CPPTYPE_BOOL && !f->is_repeated() &&
         m.GetReflection()->GetBool(m, f);
}

// Name of the rules submessage for a numeric type. Null means the type has no numeric rules, which
// makes applyValueRules leave the schema alone.
const char* numericRulesName(pb::FieldDescriptor::Type type) {
  using F = pb::FieldDescriptor;
  switch (type) {
    case F::TYPE_INT32: return "int32";
    case F::TYPE_INT64: return "int64";
    case F::TYPE_UINT32: return "uint32";
    case F::TYPE_UINT64: return "uint64";
    case F::TYPE_SINT32: return "sint32";
    case F::TYPE_SINT64: return "sint64";
    case F::TYPE_FIXED32: return "fixed32";
    case F::TYPE_FIXED64: return "fixed64";
    case F::TYPE_SFIXED32: return "sfixed32";
    case F::TYPE_SFIXED64: return "sfixed64";
    case F::TYPE_DOUBLE: return "double";
    case F::TYPE_FLOAT: return "float";
    default: return nullptr;
  }
}

bool is32Bit(pb::FieldDescriptor::Type type) {
  using F = pb::FieldDescriptor;
  return type == F::TYPE_INT32 || type == F::TYPE_UINT32 || type == F::TYPE_SINT32 || type == F::TYPE_FIXED32 ||
         type == F::TYPE_SFIXED32;
}

// The validation rules of one value (a singular field, or the elements of
// a list) written into its schema.
void applyValueRules(json& schema, const pb::FieldDescriptor& field, const pb::Message& rules) {
  if (field.type() == pb::FieldDescriptor::TYPE_STRING) {
    if (const pb::Message* s = subRules(rules, "string")) {
      if (hasRule(*s, "len")) {
        schema["minLength"] = ruleNumber(*s, "len");
        schema["maxLength"] = ruleNumber(*s, "len");
      }
      // Runs after "len", so an explicit minimum or maximum length wins over the exact one.
      if (hasRule(*s, "min_len")) schema["minLength"] = ruleNumber(*s, "min_len");
      if (hasRule(*s, "max_len")) schema["maxLength"] = ruleNumber(*s, "max_len");
      if (hasRule(*s, "pattern")) schema["pattern"] = ruleNumber(*s, "pattern");
    }
    return;
  }
  const char* numeric = numericRulesName(field.type());
  if (numeric == nullptr) return;
  const pb::Message* n = subRules(rules, numeric);
  if (n == nullptr) return;
  // A 32-bit integer's bounds replace its type range; other bounds stand
  // beside the alternatives and so constrain numeric values only.
  bool replace = is32Bit(field.type());
  // For an int32 with gt = 0, the type's minimum of -2147483648 is removed and exclusiveMinimum 0
  // remains. For an int64 with gte = 1, minimum 1 sits beside "anyOf": the number 0 is refused,
  // while the string "0" passes because minimum ignores strings.
  if (hasRule(*n, "gte")) schema["minimum"] = ruleNumber(*n, "gte");
  if (hasRule(*n, "gt")) {
    schema["exclusiveMinimum"] = ruleNumber(*n, "gt");
    if (replace) schema.erase("minimum");
  }
  if (hasRule(*n, "lte")) schema["maximum"] = ruleNumber(*n, "lte");
  if (hasRule(*n, "lt")) {
    schema["exclusiveMaximum"] = ruleNumber(*n, "lt");
    if (replace) schema.erase("maximum");
  }
}

// Holds the state of one schema: definitions and their keys accumulate during the walk, so use a
// new instance for each request. It keeps a reference to the options, which must outlive it.
class Builder {
 public:
  Builder(const RequestSchemaOptions& opts, const pb::DescriptorPool* pool) : opts_(opts), options_(pool) {
    for (const std::string& p : opts.filledElsewhere) filled_.insert(p);
  }

  json Build(const pb::Descriptor& request) {
    // The walk has to come first, because it fills defs_, which is added below. The root is not
    // registered as a definition; if the request contains its own type, that type gets a separate
    // entry in "$defs".
    json schema = messageSchema(request, "");
    schema["$schema"] = kSchemaURI;
    schema["x-tarvix-input"] = "request";
    std::string description = kDescription;
    if (opts_.kind == RequestKind::kUpdate) {
      description += std::string(kIdentifiersSentence) + " Use --patch with a partial body.";
    } else if (opts_.kind == RequestKind::kPreflight) {
      description += std::string(kIdentifiersSentence) + " The required preflight inputs depend on the action.";
    }
    schema["description"] = description;
    if (!defs_.empty()) schema["$defs"] = defs_;
    return schema;
  }

 private:
  static std::string join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
  }

  bool required(const pb::FieldDescriptor& field) {
    const pb::Message* rules = options_.Message(field.options(), "buf.validate.field");
    return rules != nullptr && ruleBool(*rules, "required");
  }

  std::vector<int> behaviors(const pb::FieldDescriptor& field) {
    return options_.Enums(field.options(), "tarvix.field_behavior");
  }

  std::string comment(const pb::FieldDescriptor& field) {
    // When the callback is set its answer is final: an empty string means no description, without
    // falling back to the source comment.
    if (opts_.fieldComment) return opts_.fieldComment(field);
    pb::SourceLocation loc;
    if (!field.GetSourceLocation(&loc)) return std::string();
    std::vector<std::string> lines = text::Split(std::string(text::TrimSpace(loc.leading_comments)), "\n");
    // Removes just the one blank that follows the comment marker, so deeper indentation survives:
    // "   - item" becomes "  - item".
    for (std::string& l : lines) l = std::string(text::TrimPrefix(l, " "));
    std::string out = text::Join(lines, "\n");
    return std::string(text::TrimSpace(out));
  }

  // The fields of d at path that are filled from elsewhere.
  std::string signature(const pb::Descriptor& d, const std::string& path) {
    std::string sig;
    for (int i = 0; i < d.field_count(); ++i) {
      const std::string& name = d.field(i)->name();
      if (filled_.count(join(path, name))) sig += name + ",";
    }
    return sig;
  }

  // "#/$defs/<key>" of the definition of d as reached at path; a message
  // whose definition differs between paths gets numbered variants.
  std::string reference(const pb::Descriptor& d, const std::string& path) {
    auto id = std::make_pair(d.full_name(), signature(d, path));
    auto it = keys_.find(id);
    if (it == keys_.end()) {
      std::string key = d.full_name();
      // The first variant takes the plain full name, later ones get ":1", ":2" and so on, in the
      // order the walk meets them.
      for (int n = 1; usedKeys_.count(key); ++n) key = d.full_name() + ":" + std::to_string(n);
      usedKeys_.insert(key);
      // Registered before the recursion below, so that a message that reaches itself finds this
      // key instead of descending forever.
      it = keys_.emplace(id, key).first;
      defs_[key] = json::object();  // reserved: the message may refer to itself
      defs_[key] = messageSchema(d, path);
    }
    // The iterator is still valid although the recursion may have added keys: inserting into a
    // std::map does not invalidate iterators.
    return "#/$defs/" + it->second;
  }

  // Schema of a message as an object that rejects unknown keys. The path names the place from
  // which the message was reached and matters just for looking up filled fields.
  json messageSchema(const pb::Descriptor& d, const std::string& path) {
    json properties = json::object();
    json requiredNames = json::array();
    for (int i = 0; i < d.field_count(); ++i) {
      const pb::FieldDescriptor& f = *d.field(i);
      std::string fieldPath = join(path, f.name());
      properties[f.name()] = fieldSchema(f, fieldPath);
      // A field filled from elsewhere stays in "properties", so the body may still set it; it is
      // merely no longer demanded.
      if (required(f) && !filled_.count(fieldPath)) requiredNames.push_back(f.name());
    }
    json schema = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
    if (!requiredNames.empty()) schema["required"] = requiredNames;
    // Each oneof needs its own "oneOf", and an object can hold that key once, so the groups are
    // collected under "allOf".
    json allOf = json::array();
    for (int i = 0; i < d.real_oneof_decl_count(); ++i) {
      const pb::OneofDescriptor& o = *d.oneof_decl(i);  // synthetic ones (proto3 optional) come last
      json members = json::array();
      for (int k = 0; k < o.field_count(); ++k) members.push_back(json{{"required", json::array({o.field(k)->name()})}});
      json group = {{"oneOf", members}};
      const pb::Message* rules = options_.Message(o.options(), "buf.validate.oneof");
      if (rules == nullptr || !ruleBool(*rules, "required")) {
        // Adds a branch for "none set". With members a and b, {} matches just this branch, {a}
        // just the first, and {a, b} matches two and is refused. For a required oneof the branch
        // is left out, so {} matches nothing and is refused too.
        group["oneOf"].push_back(json{{"not", {{"anyOf", members}}}});
      }
      allOf.push_back(std::move(group));
    }
    if (!allOf.empty()) schema["allOf"] = allOf;
    return schema;
  }

  // The schema of one value of the field's type (an element, for lists).
  json valueSchema(const pb::FieldDescriptor& f, const std::string& path, bool fieldRequired) {
    if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
      const pb::Descriptor& m = *f.message_type();
      // Well-known types are written in place; other messages go through a shared definition.
      if (auto wkt = wellKnownSchema(m)) return *wkt;
      return json{{"$ref", reference(m, path)}};
    }
    if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      json names = json::array();
      const pb::EnumDescriptor& e = *f.enum_type();
      for (int i = 0; i < e.value_count(); ++i) {
        // The zero value is what an unset enum field reads as, so a required field cannot be
        // satisfied by it. Lists and maps pass false and keep the name.
        if (fieldRequired && e.value(i)->number() == 0) continue;
        names.push_back(e.value(i)->name());
      }
      return json{{"type", "string"}, {"enum", names}};
    }
    return scalarSchema(f.type());
  }

  // Builds the schema in layers: the shape of the value, then the validation rules, then the
  // description and read-only flag. These land beside a "$ref" and not in the shared definition,
  // so two fields of the same message type can differ.
  json fieldSchema(const pb::FieldDescriptor& f, const std::string& path) {
    const pb::Message* rules = options_.Message(f.options(), "buf.validate.field");
    bool isRequired = rules != nullptr && ruleBool(*rules, "required");
    json schema;
    // Must be tested before is_repeated, because protobuf represents a map as a repeated entry
    // message.
    if (f.is_map()) {
      const pb::FieldDescriptor& value = *f.message_type()->map_value();
      // Map values, like list elements below, are reached at the field's own path, without a key
      // or index.
      json valueSchemaJSON = valueSchema(value, path, false);
      if (rules != nullptr) {
        if (const pb::Message* m = subRules(*rules, "map")) {
          if (const pb::Message* v = subRules(*m, "values")) applyValueRules(valueSchemaJSON, value, *v);
        }
      }
      schema = {{"type", "object"}, {"additionalProperties", valueSchemaJSON}};
      if (rules != nullptr) {
        if (const pb::Message* m = subRules(*rules, "map")) {
          if (hasRule(*m, "min_pairs")) schema["minProperties"] = ruleNumber(*m, "min_pairs");
          if (hasRule(*m, "max_pairs")) schema["maxProperties"] = ruleNumber(*m, "max_pairs");
        }
      }
    } else if (f.is_repeated()) {
      json items = valueSchema(f, path, false);
      schema = {{"type", "array"}};
      if (rules != nullptr) {
        if (const pb::Message* r = subRules(*rules, "repeated")) {
          // Element rules go into the item schema, while the counts apply to the array around it.
          if (const pb::Message* each = subRules(*r, "items")) applyValueRules(items, f, *each);
          if (hasRule(*r, "min_items")) schema["minItems"] = ruleNumber(*r, "min_items");
          if (hasRule(*r, "max_items")) schema["maxItems"] = ruleNumber(*r, "max_items");
          if (ruleBool(*r, "unique")) schema["uniqueItems"] = true;
        }
      }
      // A required list holds at least one element.
      if (isRequired && (!schema.contains("minItems") || schema["minItems"] == 0)) schema["minItems"] = 1;
      schema["items"] = std::move(items);
    } else {
      schema = valueSchema(f, path, isRequired);
      if (rules != nullptr) applyValueRules(schema, f, *rules);
    }
    std::string text = comment(f);
    if (!text.empty()) schema["description"] = text;
    std::vector<int> b = behaviors(f);
    auto has = [&](int v) { return std::find(b.begin(), b.end(), v) != b.end(); };
    // Output-only fields are read-only for every kind of command. Immutable fields become so just
    // for updates, since a create may still set them, and identifiers just for creates.
    if (has(kOutputOnly) || has(kPublicOutputOnly) || (opts_.kind == RequestKind::kUpdate && has(kImmutable)) ||
        (opts_.kind == RequestKind::kCreate && has(kIdentifier))) {
      schema["readOnly"] = true;
    }
    return schema;
  }

  // A reference, not a copy.
  const RequestSchemaOptions& opts_;
  OptionReader options_;
  // Full dotted paths from the request, compared as whole strings.
  std::set<std::string> filled_;
  json defs_ = json::object();
  // Maps a message's full name and signature to its key in defs_.
  std::map<std::pair<std::string, std::string>, std::string> keys_;
  std::set<std::string> usedKeys_;
};

}  // namespace

Result<std::string> GenerateRequestSchema(const pb::Descriptor& request, const RequestSchemaOptions& options) {
  // Extensions are looked up in the pool that holds the request, so rules take effect only if that
  // pool also contains the extension definitions.
  json schema = Builder(options, request.file()->pool()).Build(request);
  // Indent -1 gives a single line. Invalid UTF-8, for instance in a comment, is written as the
  // replacement character; the default handler would throw.
  return schema.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tarvix::usage
