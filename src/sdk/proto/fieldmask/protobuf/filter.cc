/*
 * Walks the set fields of a message beside the mask: filterMessage looks up the sub-mask of each,
 * then clears the field, keeps it or goes down into it. Lists and maps go through filterList and
 * filterMap, which do the same per element and return to filterMessage for message elements. The
 * message is edited in place, and errors gain a piece of path on the way back up. The copying
 * variant first works out which top-level fields are worth copying, then runs the same filter on
 * the copy.
 */
#include "sdk/proto/fieldmask/protobuf/filter.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <vector>

#include "sdk/proto/fieldmask/protobuf/map_key.h"
#include "sdk/proto/fieldmask/protobuf/reflect.h"

namespace tarvix::fieldmask {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using mask::Mask;
using mask::MaskPtr;

// Two results come back: an error, or a null error with the answer in out, where a null mask means
// the key is not selected and a non-null one, even if empty, means it is.
Error subMask(const Mask* m, const std::string& key, const std::string& at, MaskPtr& out) {
  auto sub = internal::SubMaskAt(m, key, at);
  if (!sub) return sub.error();
  out = std::move(*sub);
  return nullptr;
}

Error filterMessage(Message* message, const Mask* m, bool reduce, int depth);

// Elements are removed after the loop, so i stays the original position that the mask's keys refer
// to. With items.(1,3) over five elements, selected marks 1 and 3; reducing leaves those two,
// otherwise 0, 2 and 4 are reset.
Error filterList(Message* message, const FieldDescriptor* f, const Mask& s, bool reduce, int depth) {
  if (s.IsEmpty()) return nullptr;
  const auto* r = message->GetReflection();
  int size = r->FieldSize(*message, f);
  std::vector<bool> selected(static_cast<size_t>(size), false);
  for (int i = 0; i < size; ++i) {
    std::string at = fmt::format("{}[{}]", f->name(), i);
    MaskPtr t;
    TARVIX_RETURN_IF_ERROR(subMask(&s, std::to_string(i), at, t));
    if (!t) {
      if (!reduce) internal::ResetElement(message, f, i);
      continue;
    }
    selected[static_cast<size_t>(i)] = true;
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      // The depth is passed on unchanged because the caller has already added one: a list and its
      // element count as a single level.
      if (Error err = filterMessage(r->MutableRepeatedMessage(message, f, i), t.get(), reduce, depth)) {
        return errors::Wrap(err, at);
      }
    }
  }
  if (reduce) internal::KeepElements(message, f, selected);
  return nullptr;
}

// Entries that are not selected are removed whatever reduce says, since a map has no positions to
// preserve. The flag still matters for lists inside the values.
Error filterMap(Message* message, const FieldDescriptor* f, const Mask& s, bool reduce, int depth) {
  if (s.IsEmpty()) return nullptr;
  const auto* r = message->GetReflection();
  const FieldDescriptor* valueField = f->message_type()->map_value();
  int size = r->FieldSize(*message, f);
  std::vector<bool> keep(static_cast<size_t>(size), false);
  Error failure;
  for (int i = 0; i < size && !failure; ++i) {
    Message* entry = r->MutableRepeatedMessage(message, f, i);
    mask::FieldKey key = MapKeyToFieldKey(*entry);
    std::string at = f->name() + "[" + key + "]";
    MaskPtr t;
    if ((failure = subMask(&s, key, at, t))) break;
    if (!t) continue;
    keep[static_cast<size_t>(i)] = true;
    // For a scalar value, being selected is enough; keys further down in its sub-mask are not
    // looked at.
    if (valueField->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      Message* value = entry->GetReflection()->MutableMessage(entry, valueField);
      if (Error err = filterMessage(value, t.get(), reduce, depth)) failure = errors::Wrap(err, at);
    }
  }
  // Both ways of failing leave the loop and return here, before entries are removed.
  if (failure) return failure;
  internal::KeepElements(message, f, keep);
  return nullptr;
}

Error filterMessage(Message* message, const Mask* m, bool reduce, int depth) {
  // Tested before the empty mask, so a message at the limit is refused even where the mask would
  // keep it whole.
  if (depth >= mask::kMaxDepth) return mask::ErrRecursionTooDeep();
  if (m == nullptr || m->IsEmpty()) return nullptr;
  const auto* descriptor = message->GetDescriptor();
  const auto* r = message->GetReflection();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* f = descriptor->field(i);
    // An unset field is passed over before its mask is looked up, so a faulty sub-mask under it
    // raises no error.
    if (!internal::IsSet(*message, f)) continue;
    MaskPtr s;
    TARVIX_RETURN_IF_ERROR(subMask(m, f->name(), f->name(), s));
    // The oneof's name is tried when the field's own name selects nothing. Keys below the oneof's
    // name are dropped in favour of a fresh mask. Synthetic oneofs count too, so _count selects
    // count.
    if (!s && f->containing_oneof() != nullptr) {
      const std::string& oneof = f->containing_oneof()->name();
      MaskPtr viaOneof;
      TARVIX_RETURN_IF_ERROR(subMask(m, oneof, oneof, viaOneof));
      if (viaOneof) s = mask::New();
    }
    if (!s) {
      r->ClearField(message, f);
    } else if (f->is_map()) {
      TARVIX_RETURN_IF_ERROR(filterMap(message, f, *s, reduce, depth + 1));
    } else if (f->is_repeated()) {
      TARVIX_RETURN_IF_ERROR(filterList(message, f, *s, reduce, depth + 1));
    } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (Error err = filterMessage(r->MutableMessage(message, f), s.get(), reduce, depth + 1)) {
        return errors::Wrap(err, f->name());
      }
    }
  }
  return nullptr;
}

}  // namespace

Error FilterWithSelectMaskAndReduceLists(google::protobuf::Message* message, const mask::Mask* mask,
                                         bool reduceLists) {
  return filterMessage(message, mask, reduceLists, 0);
}

Error FilteredCopyWithSelectMaskAndReduceLists(const google::protobuf::Message& source, const mask::Mask* mask,
                                               bool reduceLists, google::protobuf::Message* out) {
  // The fields the filter would clear at the top are not copied. Only
  // message fields are copied one by one; anything else, or a mask the
  // look-ahead cannot read, copies the whole and leaves it to the filter.
  std::vector<const FieldDescriptor*> kept;
  bool whole = mask == nullptr || mask->IsEmpty();
  const auto* descriptor = source.GetDescriptor();
  for (int i = 0; i < descriptor->field_count() && !whole; ++i) {
    const FieldDescriptor* f = descriptor->field(i);
    if (!internal::IsSet(source, f)) continue;
    MaskPtr s;
    if (subMask(mask, f->name(), f->name(), s)) {
      // The error itself is dropped: the filter meets it again on the full copy and reports it.
      whole = true;
      break;
    }
    if (!s && f->containing_oneof() != nullptr) {
      const std::string& oneof = f->containing_oneof()->name();
      // Here s may receive the oneof's own sub-mask; its being non-null is what counts, as the
      // filter looks the field up again.
      if (subMask(mask, oneof, oneof, s)) {
        whole = true;
        break;
      }
    }
    if (!s) continue;
    // Setting whole also ends the loop. A mask of spec.leaf.b copies spec alone, while adding
    // name, a string, copies everything.
    if (f->is_repeated() || f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) whole = true;
    kept.push_back(f);
  }
  if (whole) {
    out->CopyFrom(source);
  } else {
    // Removes what out held before, which the field-wise copy would otherwise leave behind. Source
    // and out must be different messages, as source is read after this.
    out->Clear();
    const auto* r = source.GetReflection();
    for (const FieldDescriptor* f : kept) r->MutableMessage(out, f)->CopyFrom(r->GetMessage(source, f));
  }
  return filterMessage(out, mask, reduceLists, 0);
}

}  // namespace tarvix::fieldmask
