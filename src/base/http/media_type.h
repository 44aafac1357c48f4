// Parsing of media types as found in Content-Type headers.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::http {

struct MediaType {
  std::string type;  // "type/subtype" in lower case, e.g. "application/json"
  std::map<std::string, std::string> params;  // names in lower case
};

// Parses "type/subtype; name=value; ...". An empty text, a missing subtype or
// a malformed parameter is an error.
Result<MediaType> ParseMediaType(std::string_view text);

}  // namespace tarvix::http
