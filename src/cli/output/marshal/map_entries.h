// The entries of a map field in key order: false before true, integers by
// value, strings by bytes. Both the JSON form and the text form list them so.
#pragma once

#include <string>
#include <vector>

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::marshal {

struct MapEntry {
  const google::protobuf::Message* entry;
  // The key as text: decimal, "true"/"false", or the string itself.
  std::string key;
};

std::vector<MapEntry> SortedMapEntries(const google::protobuf::Message& message,
                                       const google::protobuf::FieldDescriptor* mapField);

}  // namespace tarvix::marshal
