// The template filters that turn request field paths into the command's
// flags: flag_name gives "--spec-size" for spec.size, flag_with_value also
// the value, as JSON for a path below what the flag sets.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/liquid/template.h"

namespace tarvix::command {
class Command;
}  // namespace tarvix::command

namespace tarvix::warnings {

// The flag annotation whose first value is the request field path a flag
// sets.
inline constexpr const char* kFieldMaskAnnotation = "field_mask";

struct FlagForField {
  std::string FlagName;  // "--" and the flag's name
  std::string JSONPath;  // the rest of the field path below the flag's, from its "."; empty when equal
};

// The flag with the longest field path that begins the given one (the first
// by name among equals). Error "no flag found for the %q field path".
Result<FlagForField> flagNameAndJSONPathByFieldPath(command::Command& cmd, std::string_view fieldPath);

// The value as compact JSON, nested in objects and lists along the dotted
// path (a number part is a list index): ".disks.1.name" and "v" give
// {"disks":[null,{"name":"v"}]}.
Result<std::string> jsonStringByPath(std::string_view jsonPath, const std::string& value);

liquid::Filter flagName(command::Command& cmd);
liquid::Filter flagWithValue(command::Command& cmd);

// Registers flag_name and flag_with_value bound to cmd, which must outlive
// the engine's templates.
void registerFilters(liquid::Engine& engine, command::Command& cmd);

}  // namespace tarvix::warnings
