/*
 * Merges a patch message into a data message by reflection, walking the fields of data's type. For
 * each field patchMessage finds the submask, then clears, skips or writes it; lists go to
 * patchList and maps to patchMap, which come back to patchMessage for message elements. The depth
 * travels down with the calls, and errors gain a field name, index or key on the way up. Data
 * changes as the walk goes on, and only a newly appended element that fails is taken out again.
 */
#include "sdk/proto/fieldmask/protobuf/patch.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <map>
#include <vector>

#include "sdk/proto/fieldmask/protobuf/behavior.h"
#include "sdk/proto/fieldmask/protobuf/map_key.h"
#include "sdk/proto/fieldmask/protobuf/reflect.h"

namespace tarvix::fieldmask {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using mask::Mask;
using mask::MaskPtr;

const char* kindName(const FieldDescriptor* f) { return FieldDescriptor::TypeName(f->type()); }

// A mask entry under the oneof's name names every member.
Error oneofMask(const Mask* m, const FieldDescriptor* field, MaskPtr& sub) {
  const auto* oneof = field->containing_oneof();
  // A submask found under the field's own name wins; the oneof's name is only a fallback.
  if (sub || oneof == nullptr) return nullptr;
  auto viaOneof = mask::GetSubMask(m, oneof->name());
  if (!viaOneof) return errors::Wrap(errors::Wrap(viaOneof.error(), "couldn't get full oneof mask"), oneof->name());
  // Callers ask whether sub is null, so a fresh mask is enough to mark the field as named.
  if (*viaOneof) sub = mask::New();
  return nullptr;
}

Error patchMessage(Message* data, const Message& patch, const Mask* m, int depth);

// The caller has matched the field types and skipped unset patch fields, so a repeated g has at
// least one element here.
Error patchList(Message* data, const FieldDescriptor* f, const Message& patch, const FieldDescriptor* g,
                const Mask* sub, int depth) {
  const std::string& name = f->name();
  // Reflection reports a map as repeated too, so a map has to be ruled out separately.
  if (!g->is_repeated() || g->is_map()) return errors::New(name + ": data field is repeated while patch field is not");
  const auto* dr = data->GetReflection();
  const auto* pr = patch.GetReflection();
  int patchSize = pr->FieldSize(patch, g);
  if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
    // AddScalar appends, so the old elements must go first.
    dr->ClearField(data, f);
    for (int i = 0; i < patchSize; ++i) internal::AddScalar(data, f, patch, g, i);
    return nullptr;
  }
  while (dr->FieldSize(*data, f) > patchSize) dr->RemoveLast(data, f);
  // Read after the trim, so that the first loop covers the indexes both lists have. With one data
  // element and three in patch, index 0 is merged and 1 and 2 are appended.
  int dataSize = dr->FieldSize(*data, f);
  for (int i = 0; i < dataSize; ++i) {
    std::string at = fmt::format("{}[{}]", name, i);
    // An index is looked up as text, so the mask items.1.a reaches the element at index 1.
    auto elementMask = internal::SubMaskAt(sub, std::to_string(i), at);
    if (!elementMask) return elementMask.error();
    Error err = patchMessage(dr->MutableRepeatedMessage(data, f, i), pr->GetRepeatedMessage(patch, g, i),
                             elementMask->get(), depth + 1);
    if (err) return errors::Wrap(err, at);
  }
  for (int i = dataSize; i < patchSize; ++i) {
    Message* element = dr->AddMessage(data, f);
    // A new element has nothing to clear, hence the null mask. Going through patchMessage instead
    // of copying keeps OUTPUT_ONLY fields of the patch element out.
    if (Error err = patchMessage(element, pr->GetRepeatedMessage(patch, g, i), nullptr, depth + 1)) {
      dr->RemoveLast(data, f);
      return errors::Wrap(err, fmt::format("{}[{}]", name, i));
    }
  }
  return nullptr;
}

// Maps with scalar values are rebuilt; maps with message values take two passes, first over the
// entries data has, then over the patch keys it lacks.
Error patchMap(Message* data, const FieldDescriptor* f, const Message& patch, const FieldDescriptor* g,
               const Mask* sub, int depth) {
  const std::string& name = f->name();
  if (!g->is_map()) return errors::New(name + ": data field is map while patch field is not");
  const FieldDescriptor* dataKey = f->message_type()->map_key();
  const FieldDescriptor* patchKey = g->message_type()->map_key();
  const FieldDescriptor* dataValue = f->message_type()->map_value();
  const FieldDescriptor* patchValue = g->message_type()->map_value();
  // Both type checks come before the first write, so a mismatch leaves the map as it was.
  if (dataKey->type() != patchKey->type()) {
    return errors::New(fmt::format("{}: map key type mismatch: data has {}, patch has {}", name, kindName(dataKey),
                                   kindName(patchKey)));
  }
  if (dataValue->type() != patchValue->type()) {
    return errors::New(fmt::format("{}: map value type mismatch: data has {}, patch has {}", name,
                                   kindName(dataValue), kindName(patchValue)));
  }
  const auto* dr = data->GetReflection();
  const auto* pr = patch.GetReflection();
  int patchSize = pr->FieldSize(patch, g);
  if (dataValue->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
    dr->ClearField(data, f);
    for (int i = 0; i < patchSize; ++i) {
      const Message& from = pr->GetRepeatedMessage(patch, g, i);
      Message* entry = dr->AddMessage(data, f);
      internal::CopyScalar(entry, dataKey, from, patchKey);
      internal::CopyScalar(entry, dataValue, from, patchValue);
    }
    return nullptr;
  }

  // Points into patch, which is not modified. The ordering makes the second pass append new
  // entries in key order.
  std::map<MapKeyValue, const Message*> patchEntries;
  for (int i = 0; i < patchSize; ++i) {
    const Message& entry = pr->GetRepeatedMessage(patch, g, i);
    patchEntries[MapKeyOf(entry)] = &entry;
  }
  std::map<MapKeyValue, bool> present;
  int dataSize = dr->FieldSize(*data, f);
  // Entries are only marked during the loop, since removing them there would shift the indexes
  // still to be visited.
  std::vector<bool> keep(static_cast<size_t>(dataSize), false);
  for (int i = 0; i < dataSize; ++i) {
    Message* entry = dr->MutableRepeatedMessage(data, f, i);
    MapKeyValue key = MapKeyOf(*entry);
    auto it = patchEntries.find(key);
    if (it == patchEntries.end()) continue;
    keep[static_cast<size_t>(i)] = true;
    present[key] = true;
    mask::FieldKey keyText = MapKeyToFieldKey(*entry);
    std::string at = name + "[" + keyText + "]";
    auto valueMask = internal::SubMaskAt(sub, keyText, at);
    // Returning here or on the error below skips KeepElements, so entries that patch lacks are
    // still in data after a failure.
    if (!valueMask) return valueMask.error();
    const Message& from = *it->second;
    Error err = patchMessage(entry->GetReflection()->MutableMessage(entry, dataValue),
                             from.GetReflection()->GetMessage(from, patchValue), valueMask->get(), depth + 1);
    if (err) return errors::Wrap(err, at);
  }
  // Must run before new entries are appended: keep has one flag per old entry, and KeepElements
  // reads a flag for each element present.
  internal::KeepElements(data, f, keep);
  for (const auto& [key, from] : patchEntries) {
    if (present.count(key)) continue;
    Message* entry = dr->AddMessage(data, f);
    internal::CopyScalar(entry, dataKey, *from, patchKey);
    Error err = patchMessage(entry->GetReflection()->MutableMessage(entry, dataValue),
                             from->GetReflection()->GetMessage(*from, patchValue), nullptr, depth + 1);
    if (err) {
      dr->RemoveLast(data, f);
      // The failed entry is already removed, so the key text comes from patch.
      return errors::Wrap(err, name + "[" + MapKeyToFieldKey(*from) + "]");
    }
  }
  return nullptr;
}

// Patch fields that data's type lacks are ignored, because the loop runs over data's descriptor.
Error patchMessage(Message* data, const Message& patch, const Mask* m, int depth) {
  // The top message has depth 0, and each submessage, list element or map value adds one.
  if (depth >= mask::kMaxDepth) return mask::ErrRecursionTooDeep();
  const auto* descriptor = data->GetDescriptor();
  const auto* patchDescriptor = patch.GetDescriptor();
  const auto* dr = data->GetReflection();
  const auto* pr = patch.GetReflection();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* f = descriptor->field(i);
    const std::string& name = f->name();
    auto found = internal::SubMaskAt(m, name, name);
    if (!found) return found.error();
    MaskPtr sub = std::move(*found);
    TARVIX_RETURN_IF_ERROR(oneofMask(m, f, sub));
    bool keep = IsOutputOnlyField(f);
    const FieldDescriptor* g = patchDescriptor->FindFieldByName(name);
    if (g == nullptr) {
      // A field missing from patch's type is treated like one that patch leaves unset.
      if (sub && !keep) dr->ClearField(data, f);
      continue;
    }
    // Asked again for patch's field, since the two types may group their fields into different
    // oneofs.
    TARVIX_RETURN_IF_ERROR(oneofMask(m, g, sub));
    if (f->type() != g->type()) {
      return errors::New(fmt::format("{}: type mismatch: data is {}, patch is {}", name, kindName(f), kindName(g)));
    }
    if (!internal::IsSet(patch, g)) {
      if (sub && !keep) dr->ClearField(data, f);
      continue;
    }
    // Comes after the mask lookups and the type check, so those can still fail for an OUTPUT_ONLY
    // field.
    if (keep) continue;
    // Maps are tested first because is_repeated() is true for them as well.
    if (f->is_map()) {
      TARVIX_RETURN_IF_ERROR(patchMap(data, f, patch, g, sub.get(), depth));
    } else if (f->is_repeated()) {
      TARVIX_RETURN_IF_ERROR(patchList(data, f, patch, g, sub.get(), depth));
    } else if (g->is_repeated()) {
      // Data and patch of one type never get here.
      return errors::New(name + ": patch field is repeated while data field is not");
    } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      // MutableMessage creates the submessage if data has none, and inside a oneof it drops the
      // member set before.
      Error err = patchMessage(dr->MutableMessage(data, f), pr->GetMessage(patch, g), sub.get(), depth + 1);
      if (err) return errors::Wrap(err, name);
    } else if (!(internal::EqualsDefault(patch, g) && !sub && !g->has_presence())) {
      // A default value without presence is copied only if the mask names the field: with ratio 2
      // in data, a patch of -0.0 changes nothing unless ratio is named. A field with presence is
      // copied even at its default, so count goes from 3 to 0.
      internal::CopyScalar(data, f, patch, g);
    }
  }
  return nullptr;
}

}  // namespace

// Data and patch must be distinct messages, as lists in data are cleared before patch's elements
// are read.
Error PatchWithResetMask(google::protobuf::Message* data, const google::protobuf::Message& patch,
                         const mask::Mask* mask) {
  return patchMessage(data, patch, mask, 0);
}

}  // namespace tarvix::fieldmask
