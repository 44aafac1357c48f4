/*
 * Turns the singular fields of a request message into command flags that write straight into that
 * message. AddFieldFlags walks the message's descriptor and binds a FieldValue to each fitting
 * field; parsing a flag calls Set, which converts the text and stores it by reflection. Nothing is
 * buffered between the two, so once the flags are parsed the message is the request, and String
 * shows whatever the field holds at that moment.
 */
#include "cli/api/edit/field_flags.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cctype>

#include "base/text/integer.h"
#include "cli/command/flags.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/schemadocs/schemadocs.h"

namespace tarvix::edit {
namespace {

using google::protobuf::FieldDescriptor;

// The value of one field of the message.
class FieldValue : public command::FlagValue {
 public:
  // Both pointers are borrowed. The field must come from the message's own descriptor, as
  // reflection works only on fields of that type.
  FieldValue(google::protobuf::Message* message, const FieldDescriptor* field) : message_(message), field_(field) {}

  std::string String() const override {
    const auto* r = message_->GetReflection();
    switch (field_->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING:
        return r->GetString(*message_, field_);
      case FieldDescriptor::CPPTYPE_BOOL:
        return r->GetBool(*message_, field_) ? "true" : "false";
      case FieldDescriptor::CPPTYPE_INT32:
        return std::to_string(r->GetInt32(*message_, field_));
      case FieldDescriptor::CPPTYPE_INT64:
        return std::to_string(r->GetInt64(*message_, field_));
      case FieldDescriptor::CPPTYPE_UINT32:
        return std::to_string(r->GetUInt32(*message_, field_));
      case FieldDescriptor::CPPTYPE_UINT64:
        return std::to_string(r->GetUInt64(*message_, field_));
      case FieldDescriptor::CPPTYPE_ENUM:
        return std::string(r->GetEnum(*message_, field_)->name());
      default:
        return "";
    }
  }

  // A setter is called only after the text has been converted, so refused input leaves the field
  // as it was. A later accepted value replaces an earlier one.
  Error Set(std::string_view text) override {
    const auto* r = message_->GetReflection();
    switch (field_->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING:
        // Bytes fields share this C++ type with strings, so their text is stored as typed, without
        // any decoding.
        r->SetString(message_, field_, std::string(text));
        return nullptr;
      case FieldDescriptor::CPPTYPE_BOOL:
        // Only these spellings count, the ones Go's ParseBool takes; "yes" or "tRUE" is refused.
        if (text == "true" || text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "True") {
          r->SetBool(message_, field_, true);
          return nullptr;
        }
        if (text == "false" || text == "0" || text == "f" || text == "F" || text == "FALSE" || text == "False") {
          r->SetBool(message_, field_, false);
          return nullptr;
        }
        return errors::New(std::string(command::kBoolFlagTakes));
      case FieldDescriptor::CPPTYPE_INT32:
        // The template argument must match the field's width and sign: 3000000000 fits a uint32_t
        // but not an int32_t.
        return setNumber<int32_t>(text, [&](int32_t v) { r->SetInt32(message_, field_, v); });
      case FieldDescriptor::CPPTYPE_INT64:
        return setNumber<int64_t>(text, [&](int64_t v) { r->SetInt64(message_, field_, v); });
      case FieldDescriptor::CPPTYPE_UINT32:
        return setNumber<uint32_t>(text, [&](uint32_t v) { r->SetUInt32(message_, field_, v); });
      case FieldDescriptor::CPPTYPE_UINT64:
        return setNumber<uint64_t>(text, [&](uint64_t v) { r->SetUInt64(message_, field_, v); });
      case FieldDescriptor::CPPTYPE_ENUM: {
        // Compares names only, ignoring case: "active" selects ACTIVE, while a number such as "1"
        // matches no value. The first match in declaration order wins.
        for (int i = 0; i < field_->enum_type()->value_count(); ++i) {
          const auto* v = field_->enum_type()->value(i);
          if (strcaseEqual(v->name(), text)) {
            r->SetEnum(message_, field_, v);
            return nullptr;
          }
        }
        return command::NewValueError("invalid value \"", text, false, "\"");
      }
      default:
        return errors::New("unsupported field kind");
    }
  }

  std::string Type() const override {
    switch (field_->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING:
      // An enum is typed by name, so it is presented as a string.
      case FieldDescriptor::CPPTYPE_ENUM:
        return "string";
      case FieldDescriptor::CPPTYPE_BOOL:
        return "bool";
      case FieldDescriptor::CPPTYPE_INT32:
        return "int32";
      case FieldDescriptor::CPPTYPE_INT64:
        return "int64";
      case FieldDescriptor::CPPTYPE_UINT32:
        return "uint32";
      default:
        return "uint64";
    }
  }

 private:
  static bool strcaseEqual(std::string_view a, std::string_view b) {
    // Equal lengths are also what makes the index into b valid in the loop.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      // The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  }

  // Integers in the syntax of every integer flag.
  template <class T, class F>
  static Error setNumber(std::string_view text, F store) {
    T v{};
    const text::IntegerFault fault = text::ParseInteger(text, &v);
    // Any fault returns before store runs, so a half-read number never reaches the message.
    if (fault != text::IntegerFault::kNone) {
      return command::NewValueError("strconv.ParseInt: parsing \"", text, false,
                                    "\": " + std::string(text::IntegerFaultText(fault)));
    }
    store(v);
    return nullptr;
  }

  google::protobuf::Message* message_;
  const FieldDescriptor* field_;
};

}  // namespace

// Replaces each underscore by itself, so "a__b" gives "a--b".
std::string KebabName(const std::string& fieldName) {
  std::string out = fieldName;
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

void AddFieldFlags(command::FlagSet& flags, google::protobuf::Message* message,
                   const std::vector<std::string>& skipped) {
  const auto* type = message->GetDescriptor();
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* field = type->field(i);
    // Map fields count as repeated, so they are passed over here too.
    if (field->is_repeated() || field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) continue;
    const std::string name = KebabName(std::string(field->name()));
    // The comparison uses the flag's name, not the field's: "parent-id" skips parent_id, whereas
    // "parent_id" in the list would skip nothing.
    if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
    // A field whose comment can't be found still gets its flag, with an empty usage text.
    auto usage = schemadocs::LeadingComment(field->full_name());
    auto flag = flags.Var(std::make_shared<FieldValue>(message, field), name, "", usage.ok() ? *usage : std::string());
    // Lets the bare flag stand for true. The text goes through Set like a typed value, so it must
    // be a spelling accepted there.
    if (flag && field->cpp_type() == FieldDescriptor::CPPTYPE_BOOL) flag->noOptDefVal = "true";
    // Marks the value of a secret field as sensitive; the flag's name is not covered by this
    // setting.
    if (flag && redact::IsSecretField(*field)) flag->sensitive = command::Sensitive::kValue;
  }
}

}  // namespace tarvix::edit
