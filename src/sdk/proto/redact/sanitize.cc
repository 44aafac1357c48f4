/*
 * Redacts a message in place by walking its descriptor with reflection. The internal sanitize
 * dispatches on the top type: an Any is unpacked, redacted and repacked, a Status has each detail
 * treated that way, and other types go to walk, which hides or masks marked fields and descends
 * into the rest. Unpacked content goes back through sanitize, so an Any inside an Any is handled
 * as well. HasSanitize tells walk which types are worth entering and caches its answers for all
 * threads. The Scope passed down decides whether marked fields without a value are overwritten
 * too.
 */
#include "sdk/proto/redact/sanitize.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "sdk/proto/redact/packed.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::redact {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

constexpr std::string_view kTypeURLPrefix = "type.googleapis.com/";

bool isProductType(const Descriptor& type) {
  const std::string& pkg = type.file()->package();
  // The dot matters: "tarvix.iam.v1" qualifies, while a package such as "tarvixother" does not.
  return pkg == "tarvix" || pkg.starts_with("tarvix.");
}


bool isSensitive(const FieldDescriptor& field) { return field.options().GetExtension(tarvix::sensitive); }
bool isCredentials(const FieldDescriptor& field) { return field.options().GetExtension(tarvix::credentials); }

// Existence of a path to something redactable (with packed: an Any or a
// google.rpc.Status counts, whatever it holds); seen cuts cycles, which is
// sound because a node on the current path is finished by its own visit.
bool reaches(const Descriptor& type, std::unordered_set<const Descriptor*>& seen, bool packed) {
  if (!isProductType(type) || !seen.insert(&type).second) return false;
  for (int i = 0; i < type.field_count(); ++i) {
    const FieldDescriptor& f = *type.field(i);
    if (isSensitive(f) || isCredentials(f)) return true;
    if (f.cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    const Descriptor& t = *f.message_type();
    // Any and Status are tested before the descent, since reaches itself rejects both as types
    // outside the product schema.
    if ((packed && (IsAny(t) || IsStatus(t))) || reaches(t, seen, packed)) return true;
  }
  return false;
}

// The replacement does not tell how much was there: a text list with three entries and one with
// none both end as a single hidden entry, and so do maps of text to text. Other lists and maps end
// empty. CPPTYPE_STRING covers bytes fields too.
void hide(Message& m, const FieldDescriptor& f) {
  const Reflection& r = *m.GetReflection();
  if (f.is_map()) {
    r.ClearField(&m, &f);
    const FieldDescriptor& key = *f.message_type()->map_key();
    const FieldDescriptor& value = *f.message_type()->map_value();
    if (key.cpp_type() == FieldDescriptor::CPPTYPE_STRING && value.cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
      Message* entry = r.AddMessage(&m, &f);
      entry->GetReflection()->SetString(entry, &key, std::string(kHidden));
      entry->GetReflection()->SetString(entry, &value, std::string(kHidden));
    }
    return;
  }
  if (f.is_repeated()) {
    r.ClearField(&m, &f);
    if (f.cpp_type() == FieldDescriptor::CPPTYPE_STRING) r.AddString(&m, &f, std::string(kHidden));
    return;
  }
  switch (f.cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
      r.SetString(&m, &f, std::string(kHidden));
      break;
    case FieldDescriptor::CPPTYPE_MESSAGE:
      r.ClearField(&m, &f);
      break;
    case FieldDescriptor::CPPTYPE_BOOL:
      r.SetBool(&m, &f, false);
      break;
    case FieldDescriptor::CPPTYPE_INT32:
      r.SetInt32(&m, &f, 0);
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      r.SetInt64(&m, &f, 0);
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      r.SetUInt32(&m, &f, 0);
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      r.SetUInt64(&m, &f, 0);
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      r.SetFloat(&m, &f, 0);
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      r.SetDouble(&m, &f, 0);
      break;
    case FieldDescriptor::CPPTYPE_ENUM: {
      // An enum without a value numbered 0, possible in proto2, falls back to its first declared
      // value.
      const auto* zero = f.enum_type()->FindValueByNumber(0);
      r.SetEnum(&m, &f, zero ? zero : f.enum_type()->value(0));
      break;
    }
  }
}

// A token the sanitizer knows keeps its displayable part; anything else,
// the empty token included, is hidden whole.
std::string maskedToken(const std::string& token) {
  const auto& sanitizer = tokensanitizer::CredentialsSanitizer();
  return sanitizer.IsSupported(token) ? sanitizer.Sanitize(token) : std::string(kHidden);
}

void maskCredentials(Message& m, const FieldDescriptor& f) {
  if (f.cpp_type() != FieldDescriptor::CPPTYPE_STRING || f.is_map()) {
    hide(m, f);
    return;
  }
  const Reflection& r = *m.GetReflection();
  if (f.is_repeated()) {
    for (int i = 0; i < r.FieldSize(m, &f); ++i) r.SetRepeatedString(&m, &f, i, maskedToken(r.GetRepeatedString(m, &f, i)));
    return;
  }
  r.SetString(&m, &f, maskedToken(r.GetString(m, &f)));
}

// Which marked fields are redacted: every one (logs, which must not tell
// whether a secret was given), or only those that hold a value.
enum class Scope { kAll, kSetOnly };

// For a singular field without presence tracking, HasField is false at the default value, so an
// empty token counts as no value; an optional field set to "" counts as holding one.
bool holdsValue(const Message& m, const FieldDescriptor& f) {
  const Reflection& r = *m.GetReflection();
  return f.is_repeated() ? r.FieldSize(m, &f) > 0 : r.HasField(m, &f);
}

void sanitizeAny(Message& any, Scope scope);
void sanitizeStatus(Message& status, Scope scope);
void sanitize(Message& message, Scope scope);

// Marks are checked before the field's type, so a marked message field is dealt with whole and not
// entered.
void walk(Message& m, Scope scope) {
  const Descriptor& type = *m.GetDescriptor();
  const Reflection& r = *m.GetReflection();
  for (int i = 0; i < type.field_count(); ++i) {
    // real_containing_oneof ignores the synthetic oneof behind a proto3 optional field, so an
    // unset optional text is still hidden under kAll. Writing to an unset member of a real oneof
    // would clear the member that is set.
    const FieldDescriptor& f = *type.field(i);
    // A oneof member that is not the set one is left alone.
    if (f.real_containing_oneof() && !r.HasField(m, &f)) continue;
    if (scope == Scope::kSetOnly && (isSensitive(f) || isCredentials(f)) && !holdsValue(m, f)) continue;
    if (isSensitive(f)) {
      hide(m, f);
      continue;
    }
    if (isCredentials(f)) {
      maskCredentials(m, f);
      continue;
    }
    if (f.cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    const Descriptor& t = *f.message_type();
    void (*visit)(Message&, Scope) = nullptr;
    if (IsAny(t)) {
      visit = sanitizeAny;
    } else if (IsStatus(t)) {
      visit = sanitizeStatus;
    } else if (HasSanitize(t)) {
      visit = walk;
    } else {
      continue;
    }
    // A map counts as repeated here: its entries are messages with a key and a value field, so a
    // map of messages is walked entry by entry, each entry then leading to its value.
    if (f.is_repeated()) {
      for (int j = 0; j < r.FieldSize(m, &f); ++j) visit(*r.MutableRepeatedMessage(&m, &f, j), scope);
    } else if (r.HasField(m, &f)) {
      // The HasField test keeps MutableMessage from creating a submessage that was not set.
      visit(*r.MutableMessage(&m, &f), scope);
    }
  }
}

// An Any whose content cannot be shown redacted shows as an empty Empty.
void emptyAny(Message& any, const FieldDescriptor& url, const FieldDescriptor& value) {
  any.GetReflection()->SetString(&any, &url, std::string(kTypeURLPrefix) + "google.protobuf.Empty");
  any.GetReflection()->SetString(&any, &value, std::string());
}

// A failed unpack or repack ends in emptyAny, so bytes that could not be redacted are not kept.
void sanitizeAny(Message& any, Scope scope) {
  const FieldDescriptor* url = any.GetDescriptor()->FindFieldByNumber(1);
  const FieldDescriptor* value = any.GetDescriptor()->FindFieldByNumber(2);
  if (!url || !value) return;
  std::unique_ptr<Message> inner = Unpack(any);
  if (!inner) return emptyAny(any, *url, *value);
  // Must come before repacking: unknown fields carry no marks to judge them by, and serializing
  // would write them back out.
  inner->DiscardUnknownFields();
  sanitize(*inner, scope);
  std::string bytes;
  if (!inner->SerializeToString(&bytes)) return emptyAny(any, *url, *value);
  const Reflection& r = *any.GetReflection();
  // The URL is rebuilt from the type name, so whatever stood before the slash is replaced by the
  // standard prefix.
  r.SetString(&any, url, std::string(kTypeURLPrefix) + inner->GetDescriptor()->full_name());
  r.SetString(&any, value, std::move(bytes));
}

void sanitizeStatus(Message& status, Scope scope) {
  const FieldDescriptor* details = StatusDetails(*status.GetDescriptor());
  if (!details) return;
  const Reflection& r = *status.GetReflection();
  for (int i = 0; i < r.FieldSize(status, details); ++i) {
    sanitizeAny(*r.MutableRepeatedMessage(&status, details, i), scope);
  }
}

void sanitize(Message& message, Scope scope) {
  const Descriptor& type = *message.GetDescriptor();
  // An Any or a Status, at the top or unpacked from an Any, can carry any
  // message of the schema; their packed content is redacted too.
  if (IsAny(type)) return sanitizeAny(message, scope);
  // Like the Any test, this precedes HasSanitize because that is false for both types, which lie
  // outside the product package.
  if (IsStatus(type)) return sanitizeStatus(message, scope);
  if (HasSanitize(type)) walk(message, scope);
}

}  // namespace

bool IsSecretField(const FieldDescriptor& field) { return isSensitive(field) || isCredentials(field); }

bool HasSanitize(const Descriptor& type) {
  static std::shared_mutex mu;
  // Allocated once and never freed, so it stays usable by code that runs during static
  // destruction.
  static auto* known = new std::unordered_map<const Descriptor*, bool>();
  {
    std::shared_lock lock(mu);
    if (auto it = known->find(&type); it != known->end()) return it->second;
  }
  // The search runs without the lock, so two threads may work on the same type at once; their
  // results agree and emplace keeps the first. Only the type asked for is stored, because a false
  // for a nested type may just mean that seen cut its visit short.
  std::unordered_set<const Descriptor*> seen;
  const bool has = reaches(type, seen, true);
  std::unique_lock lock(mu);
  known->emplace(&type, has);
  return has;
}

bool HoldsSecretField(const Descriptor& type) {
  std::unordered_set<const Descriptor*> seen;
  return reaches(type, seen, false);
}

void Sanitize(Message& message) { sanitize(message, Scope::kAll); }

void SanitizeSetFields(Message& message) { sanitize(message, Scope::kSetOnly); }

}  // namespace tarvix::redact
