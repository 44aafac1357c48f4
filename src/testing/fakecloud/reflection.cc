/*
 * Reads, writes and copies protobuf fields found by name at run time. Accessors look the
 * descriptor up through Field, mostly by way of Singular or SingularInt, which turn an unknown
 * name, a repeated field or an unexpected type into null; a getter then returns an empty value and
 * a setter does nothing. CopyMatchingFields pairs fields by name, lets SameKind decide whether
 * they fit, and hands the set ones to CopyField, which relies on that check. No state is kept
 * between calls.
 */
#include "testing/fakecloud/reflection.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace tarvix::fakecloud::reflect {
namespace {

using CppType = pb::FieldDescriptor::CppType;

// The type must match because reflection accessors abort on a field of another type.
// CPPTYPE_STRING covers bytes fields as well as string ones.
const pb::FieldDescriptor* Singular(const pb::Message& m, std::string_view name, CppType type) {
  const pb::FieldDescriptor* f = Field(m, name);
  return f != nullptr && !f->is_repeated() && f->cpp_type() == type ? f : nullptr;
}

bool IsInteger(CppType t) {
  return t == CppType::CPPTYPE_INT32 || t == CppType::CPPTYPE_INT64 || t == CppType::CPPTYPE_UINT32 ||
         t == CppType::CPPTYPE_UINT64;
}

const pb::FieldDescriptor* SingularInt(const pb::Message& m, std::string_view name) {
  const pb::FieldDescriptor* f = Field(m, name);
  return f != nullptr && !f->is_repeated() && IsInteger(f->cpp_type()) ? f : nullptr;
}

// Compares full names, not descriptor pointers, so types from different pools can match. Two
// map<string, int32> fields called labels and tags have entry types LabelsEntry and TagsEntry; the
// names differ, but key and value kinds agree, so they match. The recursion through SameKind ends
// there, as a map's value cannot be a map.
bool SameMessageType(const pb::Descriptor* a, const pb::Descriptor* b) {
  if (a->full_name() == b->full_name()) return true;
  // Map entries are named after their field and message; their layout is
  // what matters.
  if (a->map_key() == nullptr || b->map_key() == nullptr) return false;
  return SameKind(a->map_key(), b->map_key()) && SameKind(a->map_value(), b->map_value());
}

}  // namespace

const pb::FieldDescriptor* Field(const pb::Message& m, std::string_view name) {
  return m.GetDescriptor()->FindFieldByName(std::string(name));
}

std::string GetString(const pb::Message& m, std::string_view name) {
  const pb::FieldDescriptor* f = Singular(m, name, CppType::CPPTYPE_STRING);
  return f != nullptr ? m.GetReflection()->GetString(m, f) : std::string();
}

void SetString(pb::Message& m, std::string_view name, const std::string& value) {
  if (const pb::FieldDescriptor* f = Singular(m, name, CppType::CPPTYPE_STRING)) {
    m.GetReflection()->SetString(&m, f, value);
  }
}

std::int64_t GetInt(const pb::Message& m, std::string_view name) {
  const pb::FieldDescriptor* f = SingularInt(m, name);
  if (f == nullptr) return 0;
  const pb::Reflection* r = m.GetReflection();
  switch (f->cpp_type()) {
    case CppType::CPPTYPE_INT32: return r->GetInt32(m, f);
    case CppType::CPPTYPE_UINT32: return r->GetUInt32(m, f);
    // Values from 2^63 up come out negative: 18446744073709551615 reads as -1, and SetInt with -1
    // writes it back.
    case CppType::CPPTYPE_UINT64: return static_cast<std::int64_t>(r->GetUInt64(m, f));
    default: return r->GetInt64(m, f);
  }
}

void SetInt(pb::Message& m, std::string_view name, std::int64_t value) {
  const pb::FieldDescriptor* f = SingularInt(m, name);
  if (f == nullptr) return;
  const pb::Reflection* r = m.GetReflection();
  switch (f->cpp_type()) {
    case CppType::CPPTYPE_INT32: r->SetInt32(&m, f, static_cast<std::int32_t>(value)); break;
    // Keeps the value modulo 2^32 and reports nothing: 4294967301 is stored as 5, and -1 as
    // 4294967295.
    case CppType::CPPTYPE_UINT32: r->SetUInt32(&m, f, static_cast<std::uint32_t>(value)); break;
    case CppType::CPPTYPE_UINT64: r->SetUInt64(&m, f, static_cast<std::uint64_t>(value)); break;
    default: r->SetInt64(&m, f, value); break;
  }
}

const pb::Message* GetMessage(const pb::Message& m, std::string_view name) {
  const pb::FieldDescriptor* f = Singular(m, name, CppType::CPPTYPE_MESSAGE);
  // Reflection returns the default instance for an unset message, so HasField is asked first to
  // give null instead.
  if (f == nullptr || !m.GetReflection()->HasField(m, f)) return nullptr;
  return &m.GetReflection()->GetMessage(m, f);
}

pb::Message* MutableMessage(pb::Message& m, std::string_view name) {
  const pb::FieldDescriptor* f = Singular(m, name, CppType::CPPTYPE_MESSAGE);
  // Creates the submessage if it is unset, so the call alone makes the field present. The result
  // belongs to m.
  return f != nullptr ? m.GetReflection()->MutableMessage(&m, f) : nullptr;
}

void ClearField(pb::Message& m, std::string_view name) {
  if (const pb::FieldDescriptor* f = Field(m, name)) m.GetReflection()->ClearField(&m, f);
}

void SetTime(pb::Message& m, std::string_view name, std::chrono::system_clock::time_point t) {
  pb::Message* ts = MutableMessage(m, name);
  if (ts == nullptr || ts->GetDescriptor()->full_name() != "google.protobuf.Timestamp") return;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  // A time 1.5 s after the epoch is 1500000000 ns, giving seconds 1 and nanos 500000000.
  SetInt(*ts, "seconds", ns / 1000000000);
  SetInt(*ts, "nanos", ns % 1000000000);
}

void SetAny(pb::Message& m, std::string_view name, const pb::Message& value) {
  pb::Message* any = MutableMessage(m, name);
  if (any == nullptr || any->GetDescriptor()->full_name() != "google.protobuf.Any") return;
  // Does by field name what PackFrom does on a generated Any. SetString accepts value, a bytes
  // field, as CPPTYPE_STRING.
  SetString(*any, "type_url", "type.googleapis.com/" + value.GetDescriptor()->full_name());
  SetString(*any, "value", value.SerializeAsString());
}

// Compares C++ types, not declared ones, so int32 matches sint32. For messages and enums that says
// too little, so their types are compared too.
bool SameKind(const pb::FieldDescriptor* a, const pb::FieldDescriptor* b) {
  if (a->cpp_type() != b->cpp_type() || a->is_repeated() != b->is_repeated()) return false;
  if (a->cpp_type() == CppType::CPPTYPE_MESSAGE) return SameMessageType(a->message_type(), b->message_type());
  if (a->cpp_type() == CppType::CPPTYPE_ENUM) return a->enum_type()->full_name() == b->enum_type()->full_name();
  return true;
}

// Requires SameKind(src, dst), since src's type alone picks the accessors used on dst. The two
// must not be the same field of one message: dst is cleared before src is read.
void CopyField(const pb::Message& from, const pb::FieldDescriptor* src, pb::Message& to,
               const pb::FieldDescriptor* dst) {
  const pb::Reflection* rf = from.GetReflection();
  const pb::Reflection* rt = to.GetReflection();
  // Clearing first makes a repeated copy replace the old items rather than append to them.
  rt->ClearField(&to, dst);
  if (src->is_repeated()) {
    const int n = rf->FieldSize(from, src);
    for (int i = 0; i < n; ++i) {
      switch (src->cpp_type()) {
        case CppType::CPPTYPE_INT32: rt->AddInt32(&to, dst, rf->GetRepeatedInt32(from, src, i)); break;
        case CppType::CPPTYPE_INT64: rt->AddInt64(&to, dst, rf->GetRepeatedInt64(from, src, i)); break;
        case CppType::CPPTYPE_UINT32: rt->AddUInt32(&to, dst, rf->GetRepeatedUInt32(from, src, i)); break;
        case CppType::CPPTYPE_UINT64: rt->AddUInt64(&to, dst, rf->GetRepeatedUInt64(from, src, i)); break;
        case CppType::CPPTYPE_DOUBLE: rt->AddDouble(&to, dst, rf->GetRepeatedDouble(from, src, i)); break;
        case CppType::CPPTYPE_FLOAT: rt->AddFloat(&to, dst, rf->GetRepeatedFloat(from, src, i)); break;
        case CppType::CPPTYPE_BOOL: rt->AddBool(&to, dst, rf->GetRepeatedBool(from, src, i)); break;
        case CppType::CPPTYPE_ENUM: rt->AddEnumValue(&to, dst, rf->GetRepeatedEnumValue(from, src, i)); break;
        case CppType::CPPTYPE_STRING: rt->AddString(&to, dst, rf->GetRepeatedString(from, src, i)); break;
        case CppType::CPPTYPE_MESSAGE:
          // Same wire layout; map entries may differ in name only.
          rt->AddMessage(&to, dst)->ParseFromString(rf->GetRepeatedMessage(from, src, i).SerializeAsString());
          break;
      }
    }
    return;
  }
  // Leaves dst cleared; going on would read src's default and make dst present. A field without
  // presence is copied even at its default, so a plain int32 of 0 makes an optional int32 present
  // with 0.
  if (src->has_presence() && !rf->HasField(from, src)) return;
  switch (src->cpp_type()) {
    case CppType::CPPTYPE_INT32: rt->SetInt32(&to, dst, rf->GetInt32(from, src)); break;
    case CppType::CPPTYPE_INT64: rt->SetInt64(&to, dst, rf->GetInt64(from, src)); break;
    case CppType::CPPTYPE_UINT32: rt->SetUInt32(&to, dst, rf->GetUInt32(from, src)); break;
    case CppType::CPPTYPE_UINT64: rt->SetUInt64(&to, dst, rf->GetUInt64(from, src)); break;
    case CppType::CPPTYPE_DOUBLE: rt->SetDouble(&to, dst, rf->GetDouble(from, src)); break;
    case CppType::CPPTYPE_FLOAT: rt->SetFloat(&to, dst, rf->GetFloat(from, src)); break;
    case CppType::CPPTYPE_BOOL: rt->SetBool(&to, dst, rf->GetBool(from, src)); break;
    case CppType::CPPTYPE_ENUM: rt->SetEnumValue(&to, dst, rf->GetEnumValue(from, src)); break;
    case CppType::CPPTYPE_STRING: rt->SetString(&to, dst, rf->GetString(from, src)); break;
    // CopyFrom needs the same message type on both sides. Map entries, whose type names may
    // differ, occur only in repeated fields.
    case CppType::CPPTYPE_MESSAGE: rt->MutableMessage(&to, dst)->CopyFrom(rf->GetMessage(from, src)); break;
  }
}

void CopyMatchingFields(const pb::Message& from, pb::Message& to) {
  const pb::Descriptor* d = from.GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) {
    const pb::FieldDescriptor* src = d->field(i);
    const pb::FieldDescriptor* dst = Field(to, src->name());
    if (dst == nullptr || !SameKind(src, dst)) continue;
    const pb::Reflection* rf = from.GetReflection();
    // Without presence, HasField tells a value other than the default.
    const bool set = src->is_repeated() ? rf->FieldSize(from, src) > 0 : rf->HasField(from, src);
    // CopyField clears its target, so calling it for an unset field would erase what to holds. A
    // plain string "" in from thus leaves "old" in to, while a list [a] replaces [b, c].
    if (set) CopyField(from, src, to, dst);
  }
}

}  // namespace tarvix::fakecloud::reflect
