/*
 * Lets a JSONPath template walk a protobuf message through small Refs. A Ref either points at a
 * JSON value held in made_, or names a place in the message: a is the message, b the field (null
 * for the message itself) and n the element index (-1 for the whole field). Root starts the walk,
 * Member, Children and Element lead on from it, and ToJSON turns a place into a value. The const
 * methods fill unlocked caches, so a document belongs to one thread at a time.
 */
#include "cli/output/printer/message_document.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>

#include "cli/output/marshal/marshal.h"

namespace tarvix::output {
namespace {

namespace pb = google::protobuf;
using jsonpath::Ref;

// Messages read field by field. The well-known types have JSON forms of
// their own (a timestamp is a string), and the extensions a message holds
// vary: those values are made as JSON when reached.
bool readsByField(const pb::Descriptor* d) {
  // Counts the ranges the type declares, not the extensions set, so a message that merely could
  // hold extensions is made as JSON too.
  return d->well_known_type() == pb::Descriptor::WELLKNOWNTYPE_UNSPECIFIED && d->extension_range_count() == 0;
}

// Only for Refs that name a place in the message; one from Made carries json alone and leaves a
// null.
const pb::Message& messageOf(const Ref& ref) { return *static_cast<const pb::Message*>(ref.a); }
const pb::FieldDescriptor* fieldOf(const Ref& ref) { return static_cast<const pb::FieldDescriptor*>(ref.b); }

}  // namespace

// Keeps a reference, and Refs and cache keys hold addresses inside the message, so it must outlive
// the document and stay unchanged while it is read.
MessageDocument::MessageDocument(const pb::Message& message, bool emitUnpopulated)
    : message_(message), emitUnpopulated_(emitUnpopulated) {}

Ref MessageDocument::Root() const { return MessageRef(message_); }

Ref MessageDocument::MessageRef(const pb::Message& m) const {
  if (!readsByField(m.GetDescriptor())) return Made(m, nullptr, -1);
  return Ref{.a = &m};
}

// For a repeated message field items, index -1 gives the list itself and index 3 gives the fourth
// message, which is then read by its own fields.
Ref MessageDocument::FieldRef(const pb::Message& m, const pb::FieldDescriptor* fd, int index) const {
  const pb::Reflection* r = m.GetReflection();
  const bool message = fd->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE;
  if (index >= 0) {
    if (message) return MessageRef(r->GetRepeatedMessage(m, fd, index));
    return Ref{.a = &m, .b = fd, .n = index};
  }
  // Has to come before the plain return below: reflection sees a map as a repeated field of entry
  // messages, so it would read as an array, not an object.
  if (fd->is_map()) return Made(m, fd, -1);
  if (message && !fd->is_repeated()) {
    // An unset message field is a member only as null.
    if (!r->HasField(m, fd)) return Made(m, fd, -1);
    return MessageRef(r->GetMessage(m, fd));
  }
  return Ref{.a = &m, .b = fd, .n = -1};
}

// Refs point into made_, which works because a std::map never moves its values when others are
// added. A value that fails stays the null that try_emplace put there and is not tried again.
Ref MessageDocument::Made(const pb::Message& m, const pb::FieldDescriptor* fd, int index) const {
  auto [it, added] = made_.try_emplace({&m, fd, index});
  if (added) {
    auto value = fd == nullptr ? marshal::MessageToPlainValue(m, emitUnpopulated_)
                               : marshal::FieldToPlainValue(m, fd, index, emitUnpopulated_);
    if (value.ok()) {
      it->second = std::move(*value);
    } else if (!failure_) {
      // Only the first failure is kept; marshalProtoMessage asks for it after the run and returns
      // it ahead of the template's own result.
      failure_ = value.error();
    }
  }
  return Ref{.json = &it->second};
}

// Decides what the JSON form would show. A plain bool at false is absent by default and present
// with emitUnpopulated; an unset oneof member is absent either way, and so is an unset proto3
// optional field, which sits in a synthetic oneof.
bool MessageDocument::IsMember(const pb::Message& m, const pb::FieldDescriptor* fd) const {
  const pb::Reflection* r = m.GetReflection();
  // HasField may not be called on a repeated field, so those count as present when they have an
  // element.
  const bool present = fd->is_repeated() ? r->FieldSize(m, fd) > 0 : r->HasField(m, fd);
  return present || (emitUnpopulated_ && fd->containing_oneof() == nullptr);
}

// Sorted once for each message type, since a list asks for the same type again and again. The keys
// are the names in the schema, such as request_headers, and view strings owned by the descriptor.
const MessageDocument::Fields& MessageDocument::FieldsByName(const pb::Descriptor* d) const {
  auto [it, added] = fields_.try_emplace(d);
  if (added) {
    Fields& fields = it->second;
    fields.reserve(static_cast<size_t>(d->field_count()));
    for (int i = 0; i < d->field_count(); ++i) fields.emplace_back(d->field(i)->name(), d->field(i));
    // The key order of a JSON object.
    std::sort(fields.begin(), fields.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  }
  return it->second;
}

// Messages and lists are told from the Ref alone; a single value or list element has to be made to
// learn its JSON type.
nlohmann::json::value_t MessageDocument::Type(const Ref& value) const {
  if (value.b == nullptr) return nlohmann::json::value_t::object;
  if (value.n < 0 && fieldOf(value)->is_repeated()) return nlohmann::json::value_t::array;
  return ToJSON(value).type();
}

bool MessageDocument::Member(const Ref& object, std::string_view name, Ref& out) const {
  const pb::Message& m = messageOf(object);
  const Fields& fields = FieldsByName(m.GetDescriptor());
  auto it = std::lower_bound(fields.begin(), fields.end(), name,
                             [](const auto& field, std::string_view key) { return field.first < key; });
  // lower_bound stops at the first name not below the key: among id and status, a search for name
  // stops at status, so the name is compared again. On false, out is left untouched.
  if (it == fields.end() || it->first != name || !IsMember(m, it->second)) return false;
  out = FieldRef(m, it->second, -1);
  return true;
}

// Fields come in name order and absent ones are skipped, as in the JSON object; elements come in
// list order. A Ref with a field must be a list, since FieldSize takes repeated fields only.
void MessageDocument::Children(const Ref& value, std::vector<Ref>& out) const {
  const pb::Message& m = messageOf(value);
  if (value.b == nullptr) {
    for (const auto& [name, fd] : FieldsByName(m.GetDescriptor())) {
      if (IsMember(m, fd)) out.push_back(FieldRef(m, fd, -1));
    }
    return;
  }
  const pb::FieldDescriptor* fd = fieldOf(value);
  const int n = m.GetReflection()->FieldSize(m, fd);
  for (int i = 0; i < n; ++i) out.push_back(FieldRef(m, fd, i));
}

size_t MessageDocument::Size(const Ref& array) const {
  return static_cast<size_t>(messageOf(array).GetReflection()->FieldSize(messageOf(array), fieldOf(array)));
}

// The index is not checked here; the caller keeps it below Size.
Ref MessageDocument::Element(const Ref& array, size_t index) const {
  return FieldRef(messageOf(array), fieldOf(array), static_cast<int>(index));
}

// Makes the value anew on each call, unlike Made. A failure reads as null and is kept for Failure.
nlohmann::json MessageDocument::ToJSON(const Ref& value) const {
  const pb::Message& m = messageOf(value);
  auto made = value.b == nullptr ? marshal::MessageToPlainValue(m, emitUnpopulated_)
                                 : marshal::FieldToPlainValue(m, fieldOf(value), static_cast<int>(value.n),
                                                              emitUnpopulated_);
  if (made.ok()) return std::move(*made);
  if (!failure_) failure_ = made.error();
  return nullptr;
}

}  // namespace tarvix::output
