/*
 * Walks a protobuf message by reflection and sends its JSON form to a sink as events; a second,
 * cheaper walk only answers whether the first would finish without an error. In the first, Encode
 * picks a form by message type, EncodeFields and Field handle members, and Value writes one scalar
 * or returns to Encode for a nested message. An error returns at once and leaves the sink's open
 * objects and arrays unclosed. For the second, EncodeCheck makes a plan per reachable type in its
 * constructor, keeping only the fields that can fail, and reads messages against those plans. The
 * two walks must agree, so a new way to fail in Encoder needs its counterpart in the plans.
 */
#include "cli/output/marshal/proto_json.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/utf8.h"
#include "cli/output/marshal/map_entries.h"
#include "cli/output/marshal/number_text.h"
#include "cli/output/marshal/wkt.h"

namespace tarvix::marshal {
namespace {

namespace pb = google::protobuf;
using pb::Descriptor;
using pb::FieldDescriptor;
using pb::Message;
using pb::Reflection;

// Each three bytes become four characters; a tail of one or two bytes is padded to four. "hi"
// takes the two-byte tail: v is 0x686900, whose top three groups of six bits are 26, 6 and 36,
// giving "aGk" and then "=".
std::string Base64(std::string_view data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Integer division rounds up to whole groups, so this is the exact length: 4 bytes give 6 / 3 *
  // 4 = 8 characters.
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as a sum because data.size() - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    // The cast to uint8_t comes before the widening: where char is signed, a byte such as 0xff
    // would otherwise spread ones over the higher bits.
    const uint32_t v = (uint32_t(uint8_t(data[i])) << 16) | (uint32_t(uint8_t(data[i + 1])) << 8) |
                       uint8_t(data[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // When the length is a multiple of three, zero included, i equals the size here and neither
  // branch adds padding.
  if (i + 1 == data.size()) {
    const uint32_t v = uint32_t(uint8_t(data[i])) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    const uint32_t v = (uint32_t(uint8_t(data[i])) << 16) | (uint32_t(uint8_t(data[i + 1])) << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Decimal text of an integer in a buffer of its own, without allocating.
class IntText {
 public:
  template <class I>
  explicit IntText(I value) {
    // The longest 64-bit texts have 20 characters, sign included, so the buffer suffices and the
    // error code is not looked at. No terminating zero is written; the length comes from the
    // returned end pointer.
    size_ = static_cast<size_t>(std::to_chars(buf_, buf_ + sizeof(buf_), value).ptr - buf_);
  }
  // The view points into this object. Value takes it from a temporary, which lives until the sink
  // call it is passed to has returned.
  std::string_view view() const { return {buf_, size_}; }

 private:
  char buf_[24];
  size_t size_;
};

// A field's value: the singular value when index < 0, else one element.
struct FieldRef {
  const Message& message;
  const FieldDescriptor* field;
  int index;
  // The message's reflection, looked up once per message.
  const Reflection* r;
};

// Type is pasted onto the getter names, so Int32 selects GetInt32 or GetRepeatedInt32. The ref
// argument is expanded several times and should be a plain variable.
#define TARVIX_FIELD_GET(ref, Type)                                                               \
  ((ref).index < 0 ? (ref).r->Get##Type((ref).message, (ref).field)                               \
                   : (ref).r->GetRepeated##Type((ref).message, (ref).field,                       \
                                                                      (ref).index))

// The result may refer to the message's own string or to scratch, so scratch must outlive it and
// must not be reused while the result is still needed.
const std::string& StringOf(const FieldRef& ref, std::string& scratch) {
  const Reflection* r = ref.r;
  return ref.index < 0 ? r->GetStringReference(ref.message, ref.field, &scratch)
                       : r->GetRepeatedStringReference(ref.message, ref.field, ref.index, &scratch);
}

// Strings and enums count as scalars here; only repeated fields and messages are excluded.
bool IsProto2Scalar(const FieldDescriptor* fd) {
  return fd->file()->syntax() == pb::FileDescriptor::SYNTAX_PROTO2 && !fd->is_repeated() &&
         fd->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE;
}

// For a map the descriptor belongs to the generated entry type, so the name reads like
// "Rich.LabelsEntry.key" rather than "Rich.labels".
Error InvalidUTF8(const FieldDescriptor* fd) {
  return errors::New(fmt::format("field {} contains invalid UTF-8", fd->full_name()));
}

class Encoder {
 public:
  Encoder(const ProtoJSONOptions& options, JSONSink& sink) : options_(options), sink_(sink) {}

  // Entry point for the top message and for each nested one, so a well-known type gets its own
  // form at any depth. Types without a case, Empty among them, are written as objects.
  Error Encode(const Message& m) {
    const Descriptor* d = m.GetDescriptor();
    switch (d->well_known_type()) {
      case Descriptor::WELLKNOWNTYPE_ANY:
        return EncodeAny(m);
      case Descriptor::WELLKNOWNTYPE_TIMESTAMP:
        return EncodeTime(m, FormatTimestamp);
      case Descriptor::WELLKNOWNTYPE_DURATION:
        return EncodeTime(m, FormatDuration);
      case Descriptor::WELLKNOWNTYPE_FIELDMASK:
        return EncodeFieldMask(m);
      case Descriptor::WELLKNOWNTYPE_STRUCT:
        return Map(m, d->FindFieldByNumber(1));
      case Descriptor::WELLKNOWNTYPE_VALUE:
        return EncodeValue(m);
      case Descriptor::WELLKNOWNTYPE_LISTVALUE:
        // A repeated field is written from its size alone, so the last argument has no effect and
        // an empty ListValue gives [].
        return Field(m, m.GetReflection(), d->FindFieldByNumber(1), true);
      case Descriptor::WELLKNOWNTYPE_DOUBLEVALUE:
      case Descriptor::WELLKNOWNTYPE_FLOATVALUE:
      case Descriptor::WELLKNOWNTYPE_INT64VALUE:
      case Descriptor::WELLKNOWNTYPE_UINT64VALUE:
      case Descriptor::WELLKNOWNTYPE_INT32VALUE:
      case Descriptor::WELLKNOWNTYPE_UINT32VALUE:
      case Descriptor::WELLKNOWNTYPE_STRINGVALUE:
      case Descriptor::WELLKNOWNTYPE_BYTESVALUE:
      case Descriptor::WELLKNOWNTYPE_BOOLVALUE:
        // A wrapper is written whether or not its inner value is zero: presence was decided by
        // whoever held the wrapper. Going through Value keeps the scalar rules, so an Int64Value
        // of 5 becomes "5" in quotes.
        return Value({m, d->FindFieldByNumber(1), -1, m.GetReflection()});
      default:
        sink_.BeginObject();
        TARVIX_RETURN_IF_ERROR(EncodeFields(m, d));
        sink_.EndObject();
        return nullptr;
    }
  }

  // One member's value: the whole field (index < 0) or one element.
  Error Member(const Message& m, const FieldDescriptor* fd, int index) {
    const Reflection* r = m.GetReflection();
    if (index >= 0) return Value({m, fd, index, r});
    // The leaveOut option is not asked about the requested field itself, only about fields of
    // messages inside it.
    return Field(m, r, fd, fd->is_repeated() ? r->FieldSize(m, fd) > 0 : r->HasField(m, fd));
  }

 private:
  // The message's fields as members of the object being written.
  Error EncodeFields(const Message& m, const Descriptor* d) {
    const Reflection* r = m.GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* fd = d->field(i);
      // HasField may not be called on repeated fields, so their presence is taken from the size.
      const bool present = fd->is_repeated() ? r->FieldSize(m, fd) > 0 : r->HasField(m, fd);
      // A proto3 optional field sits in a synthetic oneof of its own, so the containing_oneof test
      // keeps it out when unset, just like a member of a written oneof.
      if (!present && (!options_.emitUnpopulated || fd->containing_oneof() != nullptr)) continue;
      if (options_.leaveOut && options_.leaveOut(*fd)) continue;
      sink_.Key(fd->name());
      TARVIX_RETURN_IF_ERROR(Field(m, r, fd, present));
    }
    if (d->extension_range_count() > 0) {
      std::vector<const FieldDescriptor*> fields;
      // ListFields returns only fields that are set, so an unset extension is not written even
      // with emitUnpopulated.
      r->ListFields(m, &fields);
      // Regular fields were written by the loop above and would appear twice if they stayed in the
      // list.
      std::erase_if(fields, [this](const FieldDescriptor* fd) {
        return !fd->is_extension() || (options_.leaveOut && options_.leaveOut(*fd));
      });
      // ListFields orders by field number; the output promises order by name.
      std::sort(fields.begin(), fields.end(),
                [](const FieldDescriptor* a, const FieldDescriptor* b) {
                  return a->full_name() < b->full_name();
                });
      for (const FieldDescriptor* fd : fields) {
        sink_.Key("[" + fd->full_name() + "]");
        TARVIX_RETURN_IF_ERROR(Field(m, r, fd, true));
      }
    }
    return nullptr;
  }

  Error Field(const Message& m, const Reflection* r, const FieldDescriptor* fd, bool present) {
    // This test must come first, since a map field is also a repeated one and would be written as
    // an array of entries.
    if (fd->is_map()) return Map(m, fd);
    if (fd->is_repeated()) {
      const int n = r->FieldSize(m, fd);
      sink_.BeginArray();
      for (int i = 0; i < n; ++i) TARVIX_RETURN_IF_ERROR(Value({m, fd, i, r}));
      sink_.EndArray();
      return nullptr;
    }
    // An unset proto3 scalar falls through to Value, whose getter returns zero. For a proto2
    // scalar the getter would return the default declared in the schema, which would look like a
    // set value, hence null.
    if (!present && (fd->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE || IsProto2Scalar(fd))) {
      sink_.Null();
      return nullptr;
    }
    return Value({m, fd, -1, r});
  }

  Error Map(const Message& m, const FieldDescriptor* fd) {
    const FieldDescriptor* keyField = fd->message_type()->map_key();
    const FieldDescriptor* valueField = fd->message_type()->map_value();
    const std::vector<MapEntry> entries = SortedMapEntries(m, fd);
    sink_.BeginObject();
    for (const MapEntry& e : entries) {
      // Checked inside the loop so that the error reported is the first in output order: a bad
      // value under "a" is found before a bad key "z\xff".
      if (keyField->type() == FieldDescriptor::TYPE_STRING && !text::ValidUTF8(e.key)) {
        return InvalidUTF8(keyField);
      }
      sink_.Key(e.key);
      // An entry whose value was never set reads as the value type's default, so a message value
      // comes out as {} for an ordinary type.
      TARVIX_RETURN_IF_ERROR(Value({*e.entry, valueField, -1, e.entry->GetReflection()}));
    }
    sink_.EndObject();
    return nullptr;
  }

  // A template so that a float reaches JSONFloat as a float. Widened to double first, 0.1f would
  // need the digits 0.10000000149011612 to read back.
  template <class F>
  void Float(F value) {
    if (std::isnan(value)) {
      sink_.String("NaN");
    } else if (std::isinf(value)) {
      sink_.String(value > 0 ? "Infinity" : "-Infinity");
    } else {
      sink_.Number(JSONFloat(value));
    }
  }

  // One value of a field that is not a map: a singular value or an element.
  Error Value(const FieldRef& ref) {
    switch (ref.field->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        sink_.Number(IntText(TARVIX_FIELD_GET(ref, Int32)).view());
        return nullptr;
      case FieldDescriptor::CPPTYPE_UINT32:
        sink_.Number(IntText(TARVIX_FIELD_GET(ref, UInt32)).view());
        return nullptr;
      case FieldDescriptor::CPPTYPE_INT64:
        // Sent as a string because readers that hold numbers as doubles lose digits beyond 2^53.
        sink_.String(IntText(TARVIX_FIELD_GET(ref, Int64)).view());
        return nullptr;
      case FieldDescriptor::CPPTYPE_UINT64:
        sink_.String(IntText(TARVIX_FIELD_GET(ref, UInt64)).view());
        return nullptr;
      case FieldDescriptor::CPPTYPE_DOUBLE:
        Float(TARVIX_FIELD_GET(ref, Double));
        return nullptr;
      case FieldDescriptor::CPPTYPE_FLOAT:
        Float(TARVIX_FIELD_GET(ref, Float));
        return nullptr;
      case FieldDescriptor::CPPTYPE_BOOL:
        sink_.Bool(TARVIX_FIELD_GET(ref, Bool));
        return nullptr;
      case FieldDescriptor::CPPTYPE_ENUM: {
        // The number is read rather than the value's descriptor, so one the schema does not name
        // is still available for the last branch.
        const int number = TARVIX_FIELD_GET(ref, EnumValue);
        const pb::EnumDescriptor* type = ref.field->enum_type();
        if (type->full_name() == kNullValueName) {
          sink_.Null();
        } else if (const pb::EnumValueDescriptor* v = type->FindValueByNumber(number)) {
          sink_.String(v->name());
        } else {
          sink_.Number(IntText(number).view());
        }
        return nullptr;
      }
      case FieldDescriptor::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& s = StringOf(ref, scratch);
        // Bytes share the C++ type of strings and must be told apart before the UTF-8 test, which
        // arbitrary bytes need not pass.
        if (ref.field->type() == FieldDescriptor::TYPE_BYTES) {
          sink_.String(Base64(s));
          return nullptr;
        }
        if (!text::ValidUTF8(s)) return InvalidUTF8(ref.field);
        sink_.String(s);
        return nullptr;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE:
        return Encode(TARVIX_FIELD_GET(ref, Message));
    }
    // Each case above returns, so this is reached only for a type the switch does not name.
    return errors::New(fmt::format("field {}: unsupported type", ref.field->full_name()));
  }

  Error EncodeAny(const Message& m) {
    const Reflection* r = m.GetReflection();
    const Descriptor* d = m.GetDescriptor();
    const std::string typeURL = r->GetString(m, d->FindFieldByNumber(1));
    const std::string value = r->GetString(m, d->FindFieldByNumber(2));
    if (typeURL.empty()) {
      // Contents without a type cannot be interpreted, while an Any with neither is simply {}.
      if (!value.empty()) return errors::New("google.protobuf.Any: type_url is not set");
      sink_.BeginObject();
      sink_.EndObject();
      return nullptr;
    }
    auto packed = UnpackAny(typeURL, value);
    if (!packed.ok()) return packed.error();
    // This reference leads into what packed holds, so packed has to stay in scope until the fields
    // are written.
    const Message& inner = **packed;
    sink_.BeginObject();
    sink_.Key("@type");
    sink_.String(typeURL);
    // A Duration encodes as a bare string and cannot share an object with "@type", so such types
    // go under "value".
    if (HasOwnJSONForm(inner.GetDescriptor())) {
      sink_.Key("value");
      TARVIX_RETURN_IF_ERROR(Encode(inner));
    } else {
      // EncodeFields rather than Encode: the packed fields join the object already open instead of
      // starting a second one.
      TARVIX_RETURN_IF_ERROR(EncodeFields(inner, inner.GetDescriptor()));
    }
    sink_.EndObject();
    return nullptr;
  }

  // Timestamp and Duration have the same layout, seconds in field 1 and nanos in field 2, so only
  // the formatter differs. It also rejects values out of range.
  Error EncodeTime(const Message& m, Result<std::string> (*format)(int64_t, int32_t)) {
    const Reflection* r = m.GetReflection();
    const Descriptor* d = m.GetDescriptor();
    auto text =
        format(r->GetInt64(m, d->FindFieldByNumber(1)), r->GetInt32(m, d->FindFieldByNumber(2)));
    if (!text.ok()) return text.error();
    sink_.String(*text);
    return nullptr;
  }

  Error EncodeFieldMask(const Message& m) {
    const Reflection* r = m.GetReflection();
    const FieldDescriptor* paths = m.GetDescriptor()->FindFieldByNumber(1);
    std::string joined;
    const int n = r->FieldSize(m, paths);
    for (int i = 0; i < n; ++i) {
      auto camel = FieldMaskPathToJSON(r->GetRepeatedString(m, paths, i));
      if (!camel.ok()) return camel.error();
      if (i > 0) joined += ',';
      joined += *camel;
    }
    // The sink gets one string after all paths have converted; a mask without paths gives "".
    sink_.String(joined);
    return nullptr;
  }

  Error EncodeValue(const Message& m) {
    const Reflection* r = m.GetReflection();
    const FieldDescriptor* kind = r->GetOneofFieldDescriptor(m, m.GetDescriptor()->oneof_decl(0));
    if (kind == nullptr) {
      return errors::New("google.protobuf.Value: none of the oneof fields is set");
    }
    // Of the kinds only number_value is a double. Float would write NaN as the string "NaN", which
    // would read back as a string_value, so non-finite numbers are refused first.
    if (kind->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE) {
      const double v = r->GetDouble(m, kind);
      if (!std::isfinite(v)) {
        return errors::New(fmt::format("google.protobuf.Value.number_value: invalid {} value",
                                       std::isnan(v) ? "NaN" : (v > 0 ? "+Inf" : "-Inf")));
      }
    }
    return Value({m, kind, -1, r});
  }

  const ProtoJSONOptions& options_;
  JSONSink& sink_;
};

#undef TARVIX_FIELD_GET

}  // namespace

Error EncodeMessage(const google::protobuf::Message& message, const ProtoJSONOptions& options,
                    JSONSink& sink) {
  // Covers required fields at all depths in one pass, before the sink has seen an event.
  if (!message.IsInitialized()) {
    return errors::New(
        fmt::format("required fields not set: {}", message.InitializationErrorString()));
  }
  return Encoder(options, sink).Encode(message);
}

Error EncodeField(const google::protobuf::Message& message, const google::protobuf::FieldDescriptor* field,
                  int index, const ProtoJSONOptions& options, JSONSink& sink) {
  return Encoder(options, sink).Member(message, field, index);
}

Result<Node> MessageToNode(const google::protobuf::Message& message,
                           const ProtoJSONOptions& options) {
  NodeBuilder builder;
  // On an error the builder goes out of scope with its partial tree; Take is reached only after a
  // complete encoding.
  TARVIX_RETURN_IF_ERROR(EncodeMessage(message, options, builder));
  return builder.Take();
}

// What to read of a message of one type to know that it encodes. The
// well-known types with failures of their own have forms of their own;
// every other message is its steps: the fields that can fail, text to be
// UTF-8 and messages (and maps) whose types can fail somewhere below.
struct EncodeCheck::Plan {
  // kFields and kValue go on to the steps; the other forms reach their verdict without them.
  enum class Form { kFields, kUndecided, kTimestamp, kDuration, kFieldMask, kAny, kValue };
  enum class Kind { kText, kMessage, kMap };
  struct Step {
    const FieldDescriptor* field;
    Kind kind;
    // A message's plan; a map's, for its values when they are messages
    // that can fail.
    const Plan* plan = nullptr;
    // A map's key and value that are text.
    bool textKey = false;
    bool textValue = false;
  };

  Form form = Form::kFields;
  // With form kFields an empty list means the type cannot fail, and the plans of types that
  // contain it leave it out.
  std::vector<Step> steps;
  // Set while the steps are made: a type reached again meanwhile (a
  // recursive schema) is read as if it could fail.
  bool making = true;

  // Int32Value has no text and no message below it, so this is false once its plan is made and
  // fields of that type get no step.
  bool MayFail() const { return making || form != Form::kFields || !steps.empty(); }
};

namespace {

// Compares the declared type, not the C++ type, which would let bytes fields in.
bool IsText(const FieldDescriptor* fd) { return fd->type() == FieldDescriptor::TYPE_STRING; }

}  // namespace

// planOf fills plans_ while root_ is being initialized. That works because plans_ is declared
// before root_ in the class and is therefore already constructed.
EncodeCheck::EncodeCheck(const Descriptor* type) : type_(type), root_(planOf(type)) {}

// Defined here because destroying the unique_ptrs needs the complete Plan, which the header only
// declares.
EncodeCheck::~EncodeCheck() = default;

EncodeCheck::Plan* EncodeCheck::planOf(const Descriptor* type) {
  auto [it, added] = plans_.try_emplace(type);
  // The plan returned may still be in the making when a recursive schema leads back to its type.
  if (!added) return it->second.get();
  // Stored before any field is visited, so that a recursive call finds a plan instead of a null
  // pointer.
  it->second = std::make_unique<Plan>();
  // The recursive calls below insert into plans_ and may invalidate the iterator; the plan itself
  // stays where it is on the heap.
  Plan* plan = it->second.get();
  using Form = Plan::Form;
  switch (type->well_known_type()) {
    case Descriptor::WELLKNOWNTYPE_TIMESTAMP:
      plan->form = Form::kTimestamp;
      break;
    case Descriptor::WELLKNOWNTYPE_DURATION:
      plan->form = Form::kDuration;
      break;
    case Descriptor::WELLKNOWNTYPE_FIELDMASK:
      plan->form = Form::kFieldMask;
      break;
    case Descriptor::WELLKNOWNTYPE_ANY:
      plan->form = Form::kAny;
      break;
    case Descriptor::WELLKNOWNTYPE_VALUE:
      // The kind is looked at first, then the steps of its fields.
      plan->form = Form::kValue;
      break;
    default:
      // Struct, ListValue and the wrappers encode as their fields do.
      if (type->extension_range_count() > 0) plan->form = Form::kUndecided;
      break;
  }
  if (plan->form == Form::kFields || plan->form == Form::kValue) {
    for (int i = 0; i < type->field_count(); ++i) {
      const FieldDescriptor* fd = type->field(i);
      if (fd->is_map()) {
        const FieldDescriptor* value = fd->message_type()->map_value();
        Plan::Step step{fd, Plan::Kind::kMap};
        step.textKey = IsText(fd->message_type()->map_key());
        step.textValue = IsText(value);
        if (value->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
          const Plan* values = planOf(value->message_type());
          if (values->MayFail()) step.plan = values;
        }
        // A map such as int32 to int64 has nothing to check and gets no step.
        if (step.textKey || step.textValue || step.plan != nullptr) plan->steps.push_back(step);
      } else if (IsText(fd)) {
        plan->steps.push_back({fd, Plan::Kind::kText});
      } else if (fd->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        const Plan* inner = planOf(fd->message_type());
        // For a type still being made MayFail is true, so the step is kept. It points to the same
        // plan, whose steps are complete by the time a message is read.
        if (inner->MayFail()) plan->steps.push_back({fd, Plan::Kind::kMessage, inner});
      }
    }
  }
  plan->making = false;
  return plan;
}

bool EncodeCheck::SurelyEncodes(const Message& message) const {
  // Descriptors are compared first, since the plan's fields belong to this one type. IsInitialized
  // settles required fields at all depths, which is why the plans do not mention them.
  return message.GetDescriptor() == type_ && message.IsInitialized() && fine(*root_, message);
}

bool EncodeCheck::fine(const Plan& plan, const Message& m) const {
  using Form = Plan::Form;
  const Reflection* r = m.GetReflection();
  const Descriptor* d = m.GetDescriptor();
  switch (plan.form) {
    case Form::kFields:
      break;
    case Form::kUndecided:
      return false;
    case Form::kTimestamp:
      return TimestampInRange(r->GetInt64(m, d->FindFieldByNumber(1)), r->GetInt32(m, d->FindFieldByNumber(2)));
    case Form::kDuration:
      return DurationInRange(r->GetInt64(m, d->FindFieldByNumber(1)), r->GetInt32(m, d->FindFieldByNumber(2)));
    case Form::kFieldMask: {
      const FieldDescriptor* paths = d->FindFieldByNumber(1);
      const int n = r->FieldSize(m, paths);
      std::string scratch;
      for (int i = 0; i < n; ++i) {
        // Runs the encoder's own conversion and drops the text, so both reject the same paths.
        if (!FieldMaskPathToJSON(r->GetRepeatedStringReference(m, paths, i, &scratch)).ok()) return false;
      }
      return true;
    }
    case Form::kAny: {
      // Only an empty Any is judged here: a packed message is read by
      // EncodeMessage.
      std::string scratch;
      return r->GetStringReference(m, d->FindFieldByNumber(1), &scratch).empty() &&
             r->GetStringReference(m, d->FindFieldByNumber(2), &scratch).empty();
    }
    case Form::kValue: {
      const FieldDescriptor* kind = r->GetOneofFieldDescriptor(m, d->oneof_decl(0));
      if (kind == nullptr) return false;
      if (kind->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE && !std::isfinite(r->GetDouble(m, kind))) {
        return false;
      }
      // A kind that is set and finite still has its text, struct or list to be judged by the
      // steps.
      break;
    }
  }
  // One buffer serves the whole loop: each string is judged before the next getter call may
  // overwrite it.
  std::string scratch;
  for (const Plan::Step& step : plan.steps) {
    const FieldDescriptor* fd = step.field;
    switch (step.kind) {
      case Plan::Kind::kText:
        if (!fd->is_repeated()) {
          if (!text::ValidUTF8(r->GetStringReference(m, fd, &scratch))) return false;
          break;
        }
        for (int i = 0, n = r->FieldSize(m, fd); i < n; ++i) {
          if (!text::ValidUTF8(r->GetRepeatedStringReference(m, fd, i, &scratch))) return false;
        }
        break;
      case Plan::Kind::kMessage:
        if (!fd->is_repeated()) {
          // An unset message is left out of the output, so it must not be judged: an unset Value
          // field would otherwise fail for having no kind.
          if (r->HasField(m, fd) && !fine(*step.plan, r->GetMessage(m, fd))) return false;
          break;
        }
        for (int i = 0, n = r->FieldSize(m, fd); i < n; ++i) {
          if (!fine(*step.plan, r->GetRepeatedMessage(m, fd, i))) return false;
        }
        break;
      case Plan::Kind::kMap: {
        const int n = r->FieldSize(m, fd);
        if (n == 0) break;
        const FieldDescriptor* key = fd->message_type()->map_key();
        const FieldDescriptor* value = fd->message_type()->map_value();
        for (int i = 0; i < n; ++i) {
          // Reading the map as repeated entries avoids sorting; the order does not matter for a
          // yes or no.
          const Message& entry = r->GetRepeatedMessage(m, fd, i);
          const Reflection* er = entry.GetReflection();
          if (step.textKey && !text::ValidUTF8(er->GetStringReference(entry, key, &scratch))) return false;
          if (step.textValue && !text::ValidUTF8(er->GetStringReference(entry, value, &scratch))) return false;
          // An entry without a value encodes the value type's empty message.
          if (step.plan != nullptr && !fine(*step.plan, er->GetMessage(entry, value))) return false;
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace tarvix::marshal
