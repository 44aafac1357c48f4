/*
 * Wraps protobuf reflection, which has a separate call for each C++ type, so that patching can
 * handle fields known only at run time. Most helpers switch on cpp_type() to read, copy, append or
 * reset a value. The copying ones take a destination and a source field, possibly of different
 * message types, and choose both calls from the destination, so callers must match the types
 * first.
 */
#include "sdk/proto/fieldmask/protobuf/reflect.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <vector>

namespace tarvix::fieldmask::internal {

// A null mask without an error means that m does not name key. Later wraps go in front, so at
// leads the text, as in "spec: couldn't get full field mask: ...".
Result<mask::MaskPtr> SubMaskAt(const mask::Mask* m, const std::string& key, const std::string& at) {
  auto sub = mask::GetSubMask(m, key);
  if (!sub) return errors::Wrap(errors::Wrap(sub.error(), "couldn't get full field mask"), at);
  return sub;
}

// HasField may not be called on repeated fields, maps included, so one element or more counts as
// set. An empty list therefore looks the same as an unset one.
bool IsSet(const Message& m, const FieldDescriptor* f) {
  const auto* r = m.GetReflection();
  return f->is_repeated() ? r->FieldSize(m, f) > 0 : r->HasField(m, f);
}

// For singular fields only. Floating-point values are compared with ==, so -0.0 equals a default
// of 0 and NaN equals no default.
bool EqualsDefault(const Message& m, const FieldDescriptor* f) {
  const auto* r = m.GetReflection();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return r->GetInt32(m, f) == f->default_value_int32();
    case FieldDescriptor::CPPTYPE_INT64: return r->GetInt64(m, f) == f->default_value_int64();
    case FieldDescriptor::CPPTYPE_UINT32: return r->GetUInt32(m, f) == f->default_value_uint32();
    case FieldDescriptor::CPPTYPE_UINT64: return r->GetUInt64(m, f) == f->default_value_uint64();
    case FieldDescriptor::CPPTYPE_DOUBLE: return r->GetDouble(m, f) == f->default_value_double();
    case FieldDescriptor::CPPTYPE_FLOAT: return r->GetFloat(m, f) == f->default_value_float();
    case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(m, f) == f->default_value_bool();
    case FieldDescriptor::CPPTYPE_ENUM: return r->GetEnumValue(m, f) == f->default_value_enum()->number();
    case FieldDescriptor::CPPTYPE_STRING: return r->GetString(m, f) == f->default_value_string();
    // A message never counts as default, even when it is empty.
    case FieldDescriptor::CPPTYPE_MESSAGE: return false;
  }
  return false;
}

// Both fields must be singular and share a cpp_type; protobuf aborts when a getter does not fit
// the field.
void CopyScalar(Message* to, const FieldDescriptor* tf, const Message& from, const FieldDescriptor* ff) {
  const auto* tr = to->GetReflection();
  const auto* fr = from.GetReflection();
  switch (tf->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: tr->SetInt32(to, tf, fr->GetInt32(from, ff)); break;
    case FieldDescriptor::CPPTYPE_INT64: tr->SetInt64(to, tf, fr->GetInt64(from, ff)); break;
    case FieldDescriptor::CPPTYPE_UINT32: tr->SetUInt32(to, tf, fr->GetUInt32(from, ff)); break;
    case FieldDescriptor::CPPTYPE_UINT64: tr->SetUInt64(to, tf, fr->GetUInt64(from, ff)); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: tr->SetDouble(to, tf, fr->GetDouble(from, ff)); break;
    case FieldDescriptor::CPPTYPE_FLOAT: tr->SetFloat(to, tf, fr->GetFloat(from, ff)); break;
    case FieldDescriptor::CPPTYPE_BOOL: tr->SetBool(to, tf, fr->GetBool(from, ff)); break;
    // Enums travel by number, so the two fields may declare different enum types; value names are
    // not compared.
    case FieldDescriptor::CPPTYPE_ENUM: tr->SetEnumValue(to, tf, fr->GetEnumValue(from, ff)); break;
    case FieldDescriptor::CPPTYPE_STRING: tr->SetString(to, tf, fr->GetString(from, ff)); break;
    // CopyFrom replaces the old content and needs both messages to be of one type. Patching merges
    // messages in patchMessage instead.
    case FieldDescriptor::CPPTYPE_MESSAGE: tr->MutableMessage(to, tf)->CopyFrom(fr->GetMessage(from, ff)); break;
  }
}

// Appends element i of from, which must exist, and leaves earlier elements of to alone. A caller
// that wants a replacement clears the field first and passes the indexes in order.
void AddScalar(Message* to, const FieldDescriptor* tf, const Message& from, const FieldDescriptor* ff, int i) {
  const auto* tr = to->GetReflection();
  const auto* fr = from.GetReflection();
  switch (tf->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: tr->AddInt32(to, tf, fr->GetRepeatedInt32(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_INT64: tr->AddInt64(to, tf, fr->GetRepeatedInt64(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_UINT32: tr->AddUInt32(to, tf, fr->GetRepeatedUInt32(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_UINT64: tr->AddUInt64(to, tf, fr->GetRepeatedUInt64(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: tr->AddDouble(to, tf, fr->GetRepeatedDouble(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_FLOAT: tr->AddFloat(to, tf, fr->GetRepeatedFloat(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_BOOL: tr->AddBool(to, tf, fr->GetRepeatedBool(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_ENUM: tr->AddEnumValue(to, tf, fr->GetRepeatedEnumValue(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_STRING: tr->AddString(to, tf, fr->GetRepeatedString(from, ff, i)); break;
    case FieldDescriptor::CPPTYPE_MESSAGE: tr->AddMessage(to, tf)->CopyFrom(fr->GetRepeatedMessage(from, ff, i)); break;
  }
}

// Zeroes the element in place, so the list keeps its length and the other indexes stay valid.
void ResetElement(Message* m, const FieldDescriptor* f, int i) {
  const auto* r = m->GetReflection();
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: r->SetRepeatedInt32(m, f, i, 0); break;
    case FieldDescriptor::CPPTYPE_INT64: r->SetRepeatedInt64(m, f, i, 0); break;
    case FieldDescriptor::CPPTYPE_UINT32: r->SetRepeatedUInt32(m, f, i, 0); break;
    case FieldDescriptor::CPPTYPE_UINT64: r->SetRepeatedUInt64(m, f, i, 0); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: r->SetRepeatedDouble(m, f, i, 0); break;
    case FieldDescriptor::CPPTYPE_FLOAT: r->SetRepeatedFloat(m, f, i, 0); break;
    case FieldDescriptor::CPPTYPE_BOOL: r->SetRepeatedBool(m, f, i, false); break;
    case FieldDescriptor::CPPTYPE_ENUM: r->SetRepeatedEnumValue(m, f, i, 0); break;
    case FieldDescriptor::CPPTYPE_STRING: r->SetRepeatedString(m, f, i, std::string()); break;
    case FieldDescriptor::CPPTYPE_MESSAGE: r->MutableRepeatedMessage(m, f, i)->Clear(); break;
  }
}

// Keeps the flagged elements in their order; keep needs a flag for each element. For A, B, C with
// flags false, true, true, the swaps give B, A, C and then B, C, A, and one removal leaves B, C.
void KeepElements(Message* m, const FieldDescriptor* f, const std::vector<bool>& keep) {
  const auto* r = m->GetReflection();
  int size = r->FieldSize(*m, f);
  int kept = 0;
  for (int i = 0; i < size; ++i) {
    if (!keep[static_cast<size_t>(i)]) continue;
    // Positions from kept up to i hold only dropped elements, so a swap never disturbs the order
    // of the kept ones.
    if (i != kept) r->SwapElements(m, f, kept, i);
    ++kept;
  }
  // Dropped elements have all gathered at the tail by now, so removing from the end is enough.
  for (int i = kept; i < size; ++i) r->RemoveLast(m, f);
}

}  // namespace tarvix::fieldmask::internal
