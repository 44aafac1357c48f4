/*
 * Converts messages to and from JSON, and finds the types of Any values for the text format, where
 * a type's file may first have to be registered. For messages of the generated pool, JSON passes
 * through the binary format, and a shared resolver describes each type the converter asks for by
 * URL. Messages of other pools go straight to protobuf's own functions. The resolver and the
 * finder are created once and never destroyed; the resolver's only changing state is its fallback,
 * which is built on first need.
 */
#include "sdk/schemadocs/any_types.h"

#include <google/protobuf/util/type_resolver.h>
#include <google/protobuf/util/type_resolver_util.h>

#include <google/protobuf/stubs/strutil.h>
#include <google/protobuf/type.pb.h>
#include <google/protobuf/wrappers.pb.h>

#include <memory>
#include <mutex>

#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::schemadocs {
namespace {

namespace pb = google::protobuf;

// Without the trailing slash: typeURLOf adds it and typeName checks for it.
constexpr std::string_view kTypeURLPrefix = "type.googleapis.com";

// Protobuf's resolver over the generated pool converts every option of a
// type by reflection: that builds descriptor.proto and the files of every
// extension an option holds, which no conversion reads (it reads the
// built-in options map_entry, message_set_wire_format and packed only).
// This resolver converts a type as protobuf's does, with the built-in
// options read through the generated option types, and registers the type's
// file first. A URL it cannot resolve goes to protobuf's resolver, which
// gives its own error.
class RegisteringResolver final : public pb::util::TypeResolver {
 public:
  // The lookup by name comes first, and protobuf's resolver is built only once a URL fails it. For
  // an unknown type the status is therefore the one the fallback returns.
  pb::util::Status ResolveMessageType(const std::string& typeURL, pb::Type* type) override {
    if (const pb::Descriptor* descriptor = FindMessageType(typeName(typeURL))) {
      convertMessage(*descriptor, type);
      return pb::util::Status();
    }
    return fallback().ResolveMessageType(typeURL, type);
  }

  pb::util::Status ResolveEnumType(const std::string& typeURL, pb::Enum* type) override {
    if (const pb::EnumDescriptor* descriptor = FindEnumType(typeName(typeURL))) {
      convertEnum(*descriptor, type);
      return pb::util::Status();
    }
    return fallback().ResolveEnumType(typeURL, type);
  }

 private:
  // The name a URL of this resolver's prefix gives, else empty (which names
  // no type).
  static std::string_view typeName(std::string_view typeURL) {
    // The size test comes first so that the index of the slash is within the URL.
    // "type.googleapis.com/google.protobuf.Any" gives "google.protobuf.Any", whereas
    // "type.googleapis.comx/A" begins with the prefix but fails the test for the slash.
    if (typeURL.size() <= kTypeURLPrefix.size() || !typeURL.starts_with(kTypeURLPrefix) ||
        typeURL[kTypeURLPrefix.size()] != '/') {
      return {};
    }
    return typeURL.substr(kTypeURLPrefix.size() + 1);
  }

  static std::string typeURLOf(const std::string& fullName) { return std::string(kTypeURLPrefix) + "/" + fullName; }

  // Any syntax other than proto3 is reported as proto2.
  static pb::Syntax syntaxOf(const pb::FileDescriptor& file) {
    return file.syntax() == pb::FileDescriptor::SYNTAX_PROTO3 ? pb::SYNTAX_PROTO3 : pb::SYNTAX_PROTO2;
  }

  // A built-in boolean option as protobuf's resolver gives it: by its field
  // name, the value a packed google.protobuf.BoolValue.
  static void addBoolOption(pb::RepeatedPtrField<pb::Option>* options, const char* name, bool value) {
    pb::Option* option = options->Add();
    option->set_name(name);
    pb::BoolValue wrapped;
    wrapped.set_value(value);
    option->mutable_value()->set_type_url(typeURLOf("google.protobuf.BoolValue"));
    // A false BoolValue serializes to no bytes, as proto3 leaves out default values. The option is
    // still listed, with its name and type URL, so an option set to false differs from one that is
    // not set.
    option->mutable_value()->set_value(wrapped.SerializeAsString());
  }

  // Gives the default as text, because pb::Field holds it in a string whatever the field's type.
  // Called only for fields with an explicit default.
  static std::string defaultValueOf(const pb::FieldDescriptor& field) {
    switch (field.cpp_type()) {
      case pb::FieldDescriptor::CPPTYPE_INT32: return pb::StrCat(field.default_value_int32());
      case pb::FieldDescriptor::CPPTYPE_INT64: return pb::StrCat(field.default_value_int64());
      case pb::FieldDescriptor::CPPTYPE_UINT32: return pb::StrCat(field.default_value_uint32());
      case pb::FieldDescriptor::CPPTYPE_UINT64: return pb::StrCat(field.default_value_uint64());
      // The float has its own conversion: widened to double first, 0.1f would print the extra
      // digits of its binary value instead of "0.1".
      case pb::FieldDescriptor::CPPTYPE_FLOAT: return pb::SimpleFtoa(field.default_value_float());
      case pb::FieldDescriptor::CPPTYPE_DOUBLE: return pb::SimpleDtoa(field.default_value_double());
      case pb::FieldDescriptor::CPPTYPE_BOOL: return field.default_value_bool() ? "true" : "false";
      case pb::FieldDescriptor::CPPTYPE_STRING:
        // A bytes default may hold bytes that are not valid UTF-8, which a proto3 string field
        // must not contain; escaping turns them into plain ASCII.
        return field.type() == pb::FieldDescriptor::TYPE_BYTES ? pb::CEscape(field.default_value_string())
                                                               : field.default_value_string();
      case pb::FieldDescriptor::CPPTYPE_ENUM: return field.default_value_enum()->name();
      // Message fields cannot have an explicit default, so this case only completes the switch.
      case pb::FieldDescriptor::CPPTYPE_MESSAGE: break;
    }
    return "";
  }

  static void convertField(const pb::FieldDescriptor& descriptor, pb::Field* field) {
    // The cast relies on pb::Field::Kind and FieldDescriptor::Type using the same numbers for the
    // same types.
    field->set_kind(static_cast<pb::Field::Kind>(descriptor.type()));
    switch (descriptor.label()) {
      case pb::FieldDescriptor::LABEL_OPTIONAL: field->set_cardinality(pb::Field::CARDINALITY_OPTIONAL); break;
      case pb::FieldDescriptor::LABEL_REPEATED: field->set_cardinality(pb::Field::CARDINALITY_REPEATED); break;
      case pb::FieldDescriptor::LABEL_REQUIRED: field->set_cardinality(pb::Field::CARDINALITY_REQUIRED); break;
    }
    field->set_number(descriptor.number());
    field->set_name(descriptor.name());
    field->set_json_name(descriptor.json_name());
    if (descriptor.has_default_value()) field->set_default_value(defaultValueOf(descriptor));
    // Only the URL of the field's type is stored, not its definition. The converter resolves that
    // URL when it needs the type, which brings nested types back through this resolver. Groups
    // have a message type too and are handled alike.
    if (descriptor.type() == pb::FieldDescriptor::TYPE_MESSAGE || descriptor.type() == pb::FieldDescriptor::TYPE_GROUP) {
      field->set_type_url(typeURLOf(descriptor.message_type()->full_name()));
    } else if (descriptor.type() == pb::FieldDescriptor::TYPE_ENUM) {
      field->set_type_url(typeURLOf(descriptor.enum_type()->full_name()));
    }
    // In pb::Field, 0 means that the field is in no oneof, so the index is shifted by one: a field
    // of the first oneof, index 0, gets 1. It then refers to the entries convertMessage adds in
    // declaration order.
    if (descriptor.containing_oneof() != nullptr) field->set_oneof_index(descriptor.containing_oneof()->index() + 1);
    // is_packed gives the encoding in effect, while the option below is listed only if the schema
    // sets it. A repeated int32 in proto3 with no option is therefore packed but has no "packed"
    // entry.
    if (descriptor.is_packed()) field->set_packed(true);
    const pb::FieldOptions& options = descriptor.options();
    if (options.has_packed()) addBoolOption(field->mutable_options(), "packed", options.packed());
    if (options.has_deprecated()) addBoolOption(field->mutable_options(), "deprecated", options.deprecated());
  }

  static void convertMessage(const pb::Descriptor& descriptor, pb::Type* type) {
    // The caller's object may hold an earlier type, and the add_ calls below would append to its
    // lists.
    type->Clear();
    type->set_name(descriptor.full_name());
    for (int i = 0; i < descriptor.field_count(); ++i) convertField(*descriptor.field(i), type->add_fields());
    // Every oneof is added, in index order, because the fields refer to them by position plus one.
    for (int i = 0; i < descriptor.oneof_decl_count(); ++i) type->add_oneofs(descriptor.oneof_decl(i)->name());
    type->mutable_source_context()->set_file_name(descriptor.file()->name());
    const pb::MessageOptions& options = descriptor.options();
    // The has_ tests keep out options the schema does not set, which would otherwise appear with
    // their default values.
    if (options.has_message_set_wire_format()) {
      addBoolOption(type->mutable_options(), "message_set_wire_format", options.message_set_wire_format());
    }
    if (options.has_deprecated()) addBoolOption(type->mutable_options(), "deprecated", options.deprecated());
    // The converter needs this mark to treat a repeated message field as a map, written as one
    // JSON object instead of an array of entries.
    if (options.has_map_entry()) addBoolOption(type->mutable_options(), "map_entry", options.map_entry());
    type->set_syntax(syntaxOf(*descriptor.file()));
  }

  static void convertEnum(const pb::EnumDescriptor& descriptor, pb::Enum* type) {
    type->Clear();
    type->set_syntax(syntaxOf(*descriptor.file()));
    type->set_name(descriptor.full_name());
    type->mutable_source_context()->set_file_name(descriptor.file()->name());
    for (int i = 0; i < descriptor.value_count(); ++i) {
      const pb::EnumValueDescriptor& value = *descriptor.value(i);
      // Values that share a number under allow_alias each keep their own entry, in declaration
      // order.
      pb::EnumValue* out = type->add_enumvalue();
      out->set_name(value.name());
      out->set_number(value.number());
      if (value.options().has_deprecated()) addBoolOption(out->mutable_options(), "deprecated", value.options().deprecated());
    }
    const pb::EnumOptions& options = descriptor.options();
    if (options.has_allow_alias()) addBoolOption(type->mutable_options(), "allow_alias", options.allow_alias());
    if (options.has_deprecated()) addBoolOption(type->mutable_options(), "deprecated", options.deprecated());
  }

  // Protobuf's resolver, for the URLs this one does not resolve: with the
  // option files registered, as its conversion of options needs.
  pb::util::TypeResolver& fallback() {
    // The resolver is shared by the whole process, so several threads may come here at once. One
    // of them registers the option files and then builds the fallback; the others wait until both
    // steps are done.
    std::call_once(fallbackOnce_, [this] {
      RegisterOptionFiles();
      fallback_.reset(pb::util::NewTypeResolverForDescriptorPool(std::string(kTypeURLPrefix),
                                                                 pb::DescriptorPool::generated_pool()));
    });
    return *fallback_;
  }

  // Guards the creation of fallback_, which is null until the first call of fallback().
  std::once_flag fallbackOnce_;
  std::unique_ptr<pb::util::TypeResolver> fallback_;
};

pb::util::TypeResolver* Resolver() {
  static auto* resolver = new RegisteringResolver();
  return resolver;
}

// Uses the prefix typeName expects, so that Resolver() finds the message's type by its name.
std::string TypeURL(const pb::Message& message) {
  return std::string(kTypeURLPrefix) + "/" + message.GetDescriptor()->full_name();
}

// The call is qualified to reach the function that takes a file descriptor; an unqualified name
// would find only this one.
bool InGeneratedPool(const pb::Message& message) { return schemadocs::InGeneratedPool(*message.GetDescriptor()->file()); }

class RegisteringFinder final : public pb::TextFormat::Finder {
 public:
  const pb::Descriptor* FindAnyType(const pb::Message& message, const std::string& prefix,
                                    const std::string& name) const override {
    // The registration has to precede the base class's lookup, which searches the pool of the
    // given message. For a message of another pool, registering a generated file would not help
    // that lookup.
    if (InGeneratedPool(message)) RegisterFileOf(name);
    return Finder::FindAnyType(message, prefix, name);
  }
};

}  // namespace

pb::util::Status JsonToMessage(std::string_view json, pb::Message* message,
                               const pb::util::JsonParseOptions& options) {
  // The resolver knows types by name from the generated schema, and a message of another pool may
  // have a different type under the same name.
  if (!InGeneratedPool(*message)) return pb::util::JsonStringToMessage(json, message, options);
  std::string binary;
  pb::util::Status status = pb::util::JsonToBinaryString(Resolver(), TypeURL(*message), json, &binary, options);
  // The message is parsed only after a successful conversion, so malformed JSON leaves it as it
  // was. ParseFromString clears it first, so the result replaces its contents and does not merge
  // with them.
  if (status.ok() && !message->ParseFromString(binary)) {
    status = pb::util::InvalidArgumentError("JSON transcoder produced invalid protobuf output.");
  }
  return status;
}

pb::util::Status MessageToJson(const pb::Message& message, std::string* json,
                               const pb::util::JsonPrintOptions& options) {
  if (!InGeneratedPool(message)) return pb::util::MessageToJsonString(message, json, options);
  // The JSON is printed from the serialized bytes and the resolver's type descriptions, not by
  // reflection on the message.
  return pb::util::BinaryToJsonString(Resolver(), TypeURL(message), message.SerializeAsString(), json, options);
}

// The same finder is returned on each call; callers must not delete it.
const pb::TextFormat::Finder* AnyTypeFinder() {
  static const auto* finder = new RegisteringFinder();
  return finder;
}

}  // namespace tarvix::schemadocs
