// A flag bound to a text-to-text map such as a resource's labels:
// "--labels a=b,c=d". The first non-empty use replaces the caller's default
// map, later uses add to it.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "cli/command/flags.h"

namespace tarvix::flags {

class StringToStringFlag : public command::FlagValue {
 public:
  explicit StringToStringFlag(std::map<std::string, std::string>* value) : value(value) {}

  // "[a=1,b=2]": the sorted pairs as one comma-separated record, a pair in
  // double quotes when it needs them; "[]" for no pairs.
  std::string String() const override;
  // A text with exactly one "=" that does not begin with a double quote is
  // one pair (commas belong to the value); anything else is read as a
  // comma-separated record of pairs. An empty text before any other use
  // empties the map; after one it changes nothing. Nothing is stored when a
  // pair fails.
  Error Set(std::string_view text) override;
  std::string Type() const override { return "stringToString"; }

 private:
  std::map<std::string, std::string>* value;
  bool changed = false;
};

}  // namespace tarvix::flags
