// Writing a document as JSON or YAML for programs that read the CLI's help
// and input schemas: the document's own key order, two blanks of
// indentation, "<", ">" and "&" and non-ASCII text written as they are.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/errors/errors.h"

namespace tarvix::usage {

// "json": indented JSON and one line break; "yaml": one YAML document
// without start or end marker. Any other format: the error "the structured
// help does not support the <format> format".
Result<std::string> EncodeStructured(const std::string& format, const nlohmann::ordered_json& value);

// The YAML form alone.
std::string ToYAML(const nlohmann::ordered_json& value);

}  // namespace tarvix::usage
