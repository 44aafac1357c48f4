// How a selected value prints: a string as its raw bytes, anything else as
// compact JSON.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tarvix::jsonpath {

// Strings raw; numbers, booleans and null as in JSON; objects and arrays as
// compact JSON.
void AppendText(std::string& out, const nlohmann::json& value);

// Compact JSON: no spaces, members in the order the value holds them,
// integral numbers without a fraction, invalid UTF-8 replaced by U+FFFD.
void AppendJson(std::string& out, const nlohmann::json& value);

}  // namespace tarvix::jsonpath
