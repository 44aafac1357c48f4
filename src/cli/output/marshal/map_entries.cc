/*
 * Lists the entries of a protobuf map field in a fixed order, whatever order reflection yields
 * them in. One pass reads each key, storing its text for output and, unless it is a string, its
 * number for comparison; a sort then uses the comparison that fits the key type. The result holds
 * pointers into the message, so the message must outlive it unchanged.
 */
#include "cli/output/marshal/map_entries.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstdint>

namespace tarvix::marshal {

std::vector<MapEntry> SortedMapEntries(const google::protobuf::Message& message,
                                       const google::protobuf::FieldDescriptor* mapField) {
  using google::protobuf::FieldDescriptor;
  const google::protobuf::Reflection* r = message.GetReflection();
  // mapField must be a map field, whose message type is the generated key and value entry.
  const FieldDescriptor* keyField = mapField->message_type()->map_key();
  struct Sortable {
    MapEntry entry;
    // Numbers are kept beside the text because text order differs: 10 sorts before 9. Unsigned
    // keys have their own member, as the largest uint64 would turn into -1 here.
    int64_t signedKey = 0;
    uint64_t unsignedKey = 0;
  };
  const int n = r->FieldSize(message, mapField);
  std::vector<Sortable> items(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const google::protobuf::Message& entry = r->GetRepeatedMessage(message, mapField, i);
    const google::protobuf::Reflection* er = entry.GetReflection();
    Sortable& s = items[static_cast<size_t>(i)];
    s.entry.entry = &entry;
    switch (keyField->cpp_type()) {
      case FieldDescriptor::CPPTYPE_BOOL:
        s.unsignedKey = er->GetBool(entry, keyField) ? 1 : 0;
        s.entry.key = s.unsignedKey ? "true" : "false";
        break;
      case FieldDescriptor::CPPTYPE_INT32:
        s.signedKey = er->GetInt32(entry, keyField);
        s.entry.key = std::to_string(s.signedKey);
        break;
      case FieldDescriptor::CPPTYPE_INT64:
        s.signedKey = er->GetInt64(entry, keyField);
        s.entry.key = std::to_string(s.signedKey);
        break;
      case FieldDescriptor::CPPTYPE_UINT32:
        s.unsignedKey = er->GetUInt32(entry, keyField);
        s.entry.key = std::to_string(s.unsignedKey);
        break;
      case FieldDescriptor::CPPTYPE_UINT64:
        s.unsignedKey = er->GetUInt64(entry, keyField);
        s.entry.key = std::to_string(s.unsignedKey);
        break;
      // Protobuf allows integer, bool and string map keys, so string is what remains.
      default:
        s.entry.key = er->GetString(entry, keyField);
        break;
    }
  }
  switch (keyField->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
    case FieldDescriptor::CPPTYPE_INT64:
      std::sort(items.begin(), items.end(),
                [](const Sortable& a, const Sortable& b) { return a.signedKey < b.signedKey; });
      break;
    // String keys need their own case: both numbers stay 0 for them, which the unsigned comparison
    // could not tell apart.
    case FieldDescriptor::CPPTYPE_STRING:
      std::sort(items.begin(), items.end(),
                [](const Sortable& a, const Sortable& b) { return a.entry.key < b.entry.key; });
      break;
    default:
      std::sort(items.begin(), items.end(),
                [](const Sortable& a, const Sortable& b) { return a.unsignedKey < b.unsignedKey; });
      break;
  }
  std::vector<MapEntry> out;
  out.reserve(items.size());
  for (Sortable& s : items) out.push_back(std::move(s.entry));
  return out;
}

}  // namespace tarvix::marshal
