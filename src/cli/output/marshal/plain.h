// Plain values: what the few hand-written commands that print no message
// print (a list of IDs, a small record). They are JSON values; object keys are
// kept sorted, or in the order inserted for an ordered_json (a record whose
// fields have an order of their own).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/errors/errors.h"

namespace tarvix::marshal {

// One line without blanks; the characters <, > and & (and U+2028, U+2029)
// inside strings written as \u003c, \u003e, \u0026; bytes that are not UTF-8
// become U+FFFD. Fails for NaN, infinities and binary values.
Result<std::string> PlainToJSON(const nlohmann::json& value);

// A block-style YAML document indented by indent spaces (4 unless told),
// ending with a line break. Floats print in general notation, non-finite ones
// as .nan, .inf, -.inf. Fails for binary values.
Result<std::string> PlainToYAML(const nlohmann::json& value, int indent = 4);

// The value's default text form: strings as they are, null as <nil>, arrays as
// [a b c], objects as map[key:value ...]. Fails for binary values.
Result<std::string> PlainToText(const nlohmann::json& value);

Result<std::string> PlainToJSON(const nlohmann::ordered_json& value);
Result<std::string> PlainToYAML(const nlohmann::ordered_json& value, int indent = 4);
Result<std::string> PlainToText(const nlohmann::ordered_json& value);

}  // namespace tarvix::marshal
