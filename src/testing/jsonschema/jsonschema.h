// A JSON Schema (2020-12) checker for the keywords that the CLI's input
// schemas use, so that tests can check every schema the program prints
// without an outside validator. Keywords outside the subset are reported
// rather than ignored: a schema that starts using one fails its check until
// the checker learns it. "format" is an annotation, as 2020-12 has it by
// default; "x-" keywords are the program's own and carry no rule.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvix::jsonschema {

// What is wrong with schema as a schema of the supported keywords: an
// unknown keyword, a keyword value of the wrong kind, a pattern that does
// not compile, a "$ref" that does not resolve. Each problem names its place
// as a JSON pointer. Empty when the schema is sound.
std::vector<std::string> CheckSchema(const nlohmann::json& schema);

// Where instance breaks schema, as "<instance pointer>: <why>"; empty when
// it satisfies it. "$ref" resolves against schema (the root). Call only with
// a schema that CheckSchema accepts.
std::vector<std::string> Validate(const nlohmann::json& schema, const nlohmann::json& instance);

// A small instance made from schema that is meant to satisfy it: the
// required members only (with one member of each group that asks for one of
// several), the first enum value, the lowest number in bounds, the shortest
// of a few strings that fits. Call only with a schema that CheckSchema
// accepts.
nlohmann::json Sample(const nlohmann::json& schema);

}  // namespace tarvix::jsonschema
