/*
 * Answers schema questions by reading field and oneof options through descriptors, and uses
 * reflection to clear fields in messages of any type. The checks on behaviours share behaviors(),
 * and the two on validation share requiredRule(); both treat a library exception as "not set".
 * RemoveOutputOnlyFields is the clearing walk with IsOutputOnly as its predicate. traverseMessage
 * works on types alone, needs no message, and finds recursion by collecting the type names reached
 * below a type.
 */
#include "cli/output/filters/filters.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <exception>
#include <vector>

#include "buf/validate/validate.pb.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::filters {
namespace {

// This bound is what ends the walk on a recursive type, since the names of the enclosing types are
// not handed down to the inner calls.
constexpr int kMaxTraverseDepth = 256;

// Reads a field's behaviour list. Reading an extension of malformed options
// must not take the program down, so a library fault counts as "no list".
std::vector<int> behaviors(const google::protobuf::FieldDescriptor* field) {
  std::vector<int> out;
  if (field == nullptr) return out;
  try {
    const auto& options = field->options();
    const int n = options.ExtensionSize(tarvix::field_behavior);
    out.reserve(n);
    for (int i = 0; i < n; ++i) out.push_back(options.GetExtension(tarvix::field_behavior, i));
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

// The `required` rule of a field's or oneof's validation rules: set and true.
template <class Options, class Extension>
bool requiredRule(const Options& options, const Extension& extension) {
  try {
    if (!options.HasExtension(extension)) return false;
    const auto& rules = options.GetExtension(extension);
    return rules.has_required() && rules.required();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool IsRequired(const google::protobuf::FieldDescriptor* field) {
  return field != nullptr && requiredRule(field->options(), buf::validate::field);
}

bool IsOneofRequired(const google::protobuf::OneofDescriptor* oneof) {
  return oneof != nullptr && requiredRule(oneof->options(), buf::validate::oneof);
}

bool IsFieldDeprecated(const google::protobuf::FieldDescriptor* field) {
  if (field == nullptr) return false;
  const auto& options = field->options();
  return options.has_deprecated() && options.deprecated();
}

bool hasBehavior(const google::protobuf::FieldDescriptor* field, int behavior) {
  for (int b : behaviors(field)) {
    if (b == behavior) return true;
  }
  return false;
}

bool IsOutputOnly(const google::protobuf::FieldDescriptor* field) {
  for (int b : behaviors(field)) {
    if (b == tarvix::OUTPUT_ONLY || b == tarvix::PUBLIC_OUTPUT_ONLY) return true;
  }
  return false;
}

bool IsWellKnown(const google::protobuf::Descriptor* message) {
  if (message == nullptr) return false;
  const std::string& name = message->full_name();
  // Types are compared by full name and not by descriptor address, so a descriptor from another
  // pool gives the same answer.
  return name == "google.protobuf.Timestamp" || name == "google.protobuf.Duration" || name == "google.protobuf.Any";
}

void cleanProtoFields(google::protobuf::Message* message, const FieldPredicate& predicate) {
  if (message == nullptr) return;
  const google::protobuf::Reflection* reflection = message->GetReflection();
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  // The list is taken before anything is cleared, so clearing cannot disturb the loop. It holds
  // populated fields only, so the Mutable calls below do not create messages that were unset.
  reflection->ListFields(*message, &fields);
  for (const auto* field : fields) {
    // The predicate comes before the descent: a cleared field is not entered, as MutableMessage
    // would create it again. A message whose fields are all cleared stays set itself.
    if (predicate(field, *message)) {
      reflection->ClearField(message, field);
      continue;
    }
    if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (field->is_map()) {
      const auto* valueField = field->message_type()->map_value();
      if (valueField->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) continue;
      const int n = reflection->FieldSize(*message, field);
      // Reflection shows a map as a list of entry messages. The walk goes straight to the entry's
      // value, so the predicate does not see the entry's own key and value fields.
      for (int i = 0; i < n; ++i) {
        google::protobuf::Message* entry = reflection->MutableRepeatedMessage(message, field, i);
        const auto* entryReflection = entry->GetReflection();
        if (!entryReflection->HasField(*entry, valueField)) continue;
        cleanProtoFields(entryReflection->MutableMessage(entry, valueField), predicate);
      }
    } else if (field->is_repeated()) {
      const int n = reflection->FieldSize(*message, field);
      for (int i = 0; i < n; ++i) cleanProtoFields(reflection->MutableRepeatedMessage(message, field, i), predicate);
    } else {
      cleanProtoFields(reflection->MutableMessage(message, field), predicate);
    }
  }
}

void RemoveOutputOnlyFields(google::protobuf::Message* message) {
  cleanProtoFields(message, [](const google::protobuf::FieldDescriptor* field, const google::protobuf::Message&) {
    return IsOutputOnly(field);
  });
}

std::pair<bool, std::set<std::string>> traverseMessage(const google::protobuf::Descriptor* message, int depth,
                                                       std::set<std::string> visited) {
  // Inner calls use only the returned set, so reaching the limit deep down does not make the outer
  // type count as recursive.
  if (depth >= kMaxTraverseDepth) return {true, std::move(visited)};
  const std::string& name = message->full_name();
  // The name is already in the set, so its types are collected and the walk need not repeat them.
  if (visited.count(name) > 0) return {false, std::move(visited)};
  visited.insert(name);

  // Starts empty at each level and passes from one field to the next, so siblings do not repeat
  // work. The type's own name is left out, so finding it here afterwards proves that something
  // below led back. For A -> B -> A, the walk of B brings back both names, and A is recursive.
  std::set<std::string> local;
  for (int i = 0; i < message->field_count(); ++i) {
    const auto* field = message->field(i);
    if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE) continue;
    local = traverseMessage(field->message_type(), depth + 1, std::move(local)).second;
  }
  for (int i = 0; i < message->nested_type_count(); ++i) {
    // A nested type counts as reached even when no field uses it.
    local = traverseMessage(message->nested_type(i), depth + 1, std::move(local)).second;
  }
  const bool recursive = local.count(name) > 0;
  visited.insert(local.begin(), local.end());
  return {recursive, std::move(visited)};
}

}  // namespace tarvix::filters
