// The input structure of a request or of a JSON-valued flag (a tree of
// Entry nodes that the generated commands carry as JSON), and its printing
// as a JSON-like sample with "//" comments in an aligned column.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::usage {

// A marker of a flag or field, such as "[required]" or "[deprecated]".
using Tag = std::string;

struct Entry {
  std::string Name;  // the field name; a quoted value name for enum values
  bool IsList = false;
  std::string Type;  // "structure", "map", "enum", "enum_value" or a scalar type
  std::vector<Tag> Tags;
  std::vector<std::string> Comments;
  std::vector<std::string> Oneofs;
  std::map<std::string, Entry> Children;
  std::vector<Entry> EnumValues;
};

// Decodes the JSON form (keys "name", "is_list", "type", "tags",
// "comments", "oneofs", "children", "enum_values"; entry_json.h writes it).
Result<Entry> UnmarshalEntry(const std::string& json);

struct MarshalOptions {
  bool WithTags = false;
  bool WithComments = false;
  bool UseRealValues = false;  // sample values instead of type names
  int Ident = 0;               // blanks per nesting level
  bool OneLine = false;        // everything on one line without blanks

  // The sample text, without a final line break or comma.
  std::string Marshal(const Entry& entry) const;
};

// Decodes json and prints it with opts; the decoding error's text instead
// when it does not decode.
std::string PrintJSON(const MarshalOptions& opts, const std::string& json);

}  // namespace tarvix::usage
