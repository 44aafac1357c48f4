#include "sdk/proto/redact/hold.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string_view>

#include "sdk/proto/redact/packed.h"
#include "sdk/proto/redact/sanitize.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::redact {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// The text of a scalar, for the kinds whose value an echo can quote; empty
// for the others (a bool, an enum, a float carry no credential).
std::string scalarText(const Message& m, const FieldDescriptor& f, int index) {
  const Reflection& r = *m.GetReflection();
  const bool repeated = f.is_repeated();
  switch (f.cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
      return repeated ? r.GetRepeatedString(m, &f, index) : r.GetString(m, &f);
    case FieldDescriptor::CPPTYPE_INT32:
      return std::to_string(repeated ? r.GetRepeatedInt32(m, &f, index) : r.GetInt32(m, &f));
    case FieldDescriptor::CPPTYPE_INT64:
      return std::to_string(repeated ? r.GetRepeatedInt64(m, &f, index) : r.GetInt64(m, &f));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(repeated ? r.GetRepeatedUInt32(m, &f, index) : r.GetUInt32(m, &f));
    case FieldDescriptor::CPPTYPE_UINT64:
      return std::to_string(repeated ? r.GetRepeatedUInt64(m, &f, index) : r.GetUInt64(m, &f));
    default:
      return std::string();
  }
}

// The keys of the secret stores' payload entries: names of values.
bool namesAnEntry(const FieldDescriptor& f) {
  const std::string_view name = f.full_name();
  return name == "tarvix.keyhoard.v1.Payload.key" || name == "tarvix.vaultcrate.v1.Payload.key";
}

// The literal values of an AI workload's environment. The schema marks them,
// so records show them hidden, yet a workload takes a secret from a stored
// secret's reference beside them: a literal value is configuration (a mode,
// a name) that holding would blank wherever that word stands, in the
// workload's own name as a service quotes it.
bool literalWorkloadEnv(const FieldDescriptor& f) {
  const std::string_view name = f.full_name();
  return name == "tarvix.ai.v1.JobSpec.EnvironmentVariable.value" ||
         name == "tarvix.ai.v1.EndpointSpec.EnvironmentVariable.value" ||
         name == "tarvix.ai.v1.WorkbaySpec.EnvironmentVariable.value";
}

// A marked field whose value is no secret to hold.
bool notHeld(const FieldDescriptor& f) { return namesAnEntry(f) || literalWorkloadEnv(f); }

class Collector {
 public:
  explicit Collector(std::vector<std::string>& out) : out_(out) {}

  // The marked fields of m and of the messages below it.
  void Walk(const Message& m) {
    const Descriptor& type = *m.GetDescriptor();
    if (IsAny(type)) return unpack(m, &Collector::Walk);
    if (IsStatus(type)) return details(m, &Collector::Walk);
    if (!HasSanitize(type)) return;
    forEachSet(m, [&](const FieldDescriptor& f, const Message* child, int index) {
      if (IsSecretField(f)) {
        if (!notHeld(f)) whole(m, f, child, index);
      } else if (child != nullptr) {
        Walk(*child);
      }
    });
  }

  // Every value of m (of a map, the values): it stands inside a marked
  // field.
  void Everything(const Message& m) {
    const Descriptor& type = *m.GetDescriptor();
    if (IsAny(type)) return unpack(m, &Collector::Everything);
    forEachSet(m, [&](const FieldDescriptor& f, const Message* child, int index) { whole(m, f, child, index); });
  }

 private:
  using Visit = void (Collector::*)(const Message&);

  void take(std::string value) {
    if (!value.empty()) out_.push_back(std::move(value));
  }

  // One value of f in m, all of which is secret: child is the message (a
  // map's entry) or null for a scalar.
  void whole(const Message& m, const FieldDescriptor& f, const Message* child, int index) {
    if (f.is_map()) {
      mapValue(*child);
    } else if (child != nullptr) {
      Everything(*child);
    } else {
      take(scalarText(m, f, index));
    }
  }

  // The value of a marked map's entry; its key names the value (an
  // environment variable's name, "password"), which is no secret, and
  // holding it would hide that word wherever it stands.
  void mapValue(const Message& entry) {
    const FieldDescriptor& value = *entry.GetDescriptor()->map_value();
    if (value.cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      Everything(entry.GetReflection()->GetMessage(entry, &value));
    } else {
      take(scalarText(entry, value, -1));
    }
  }

  // fn(field, message or null, index) for each value m holds: each element
  // of a list, each entry of a map (as its entry message), the set member
  // of a oneof.
  template <typename Fn>
  static void forEachSet(const Message& m, Fn&& fn) {
    const Reflection& r = *m.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    r.ListFields(m, &fields);
    for (const FieldDescriptor* f : fields) {
      const bool message = f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
      if (f->is_repeated()) {
        for (int i = 0; i < r.FieldSize(m, f); ++i) fn(*f, message ? &r.GetRepeatedMessage(m, f, i) : nullptr, i);
      } else {
        fn(*f, message ? &r.GetMessage(m, f) : nullptr, -1);
      }
    }
  }

  // The message an Any packs, when this build knows its type.
  void unpack(const Message& any, Visit visit) {
    if (std::unique_ptr<Message> inner = Unpack(any)) (this->*visit)(*inner);
  }

  void details(const Message& status, Visit visit) {
    const FieldDescriptor* f = StatusDetails(*status.GetDescriptor());
    if (f == nullptr) return;
    const Reflection& r = *status.GetReflection();
    for (int i = 0; i < r.FieldSize(status, f); ++i) (this->*visit)(r.GetRepeatedMessage(status, f, i));
  }

  std::vector<std::string>& out_;
};

}  // namespace

bool IsHeldField(const FieldDescriptor& field) { return IsSecretField(field) && !notHeld(field); }

std::vector<std::string> SecretValues(const Message& message) {
  std::vector<std::string> values;
  Collector(values).Walk(message);
  return values;
}

namespace {

// The values of message's held fields; none, without a walk, for the
// messages that can carry none (most of them).
std::vector<std::string> valuesToHold(const Message& message) {
  const Descriptor& type = *message.GetDescriptor();
  if (!IsAny(type) && !IsStatus(type) && !HasSanitize(type)) return {};
  return SecretValues(message);
}

// Holds values as Hold and HoldSent say: sent, the user sent them.
void hold(const std::vector<std::string>& values, bool sent) {
  if (values.empty()) return;
  // Many values (a page of a listing, a secret version's payload) are held
  // by their anchors, found in the same forms: only the cost differs. A
  // document among them is held as it stands and as its base64 whatever
  // else comes beside it, so only the short values count.
  size_t bytes = 0;
  for (const std::string& value : values) {
    if (value.size() <= secrets::SecretRegistry::kMaxFormBytes) bytes += value.size();
  }
  secrets::SecretRegistry& registry = secrets::HeldSecrets();
  if (bytes > secrets::SecretRegistry::kMaxFormBytes) {
    sent ? registry.AddManySent(values) : registry.AddMany(values);
  } else {
    sent ? registry.AddSent(values) : registry.AddAll(values);
  }
}

}  // namespace

void Hold(const Message& message) { hold(valuesToHold(message), false); }

void HoldSent(const Message& message) { hold(valuesToHold(message), true); }

}  // namespace tarvix::redact
