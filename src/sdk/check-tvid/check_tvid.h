// Whether a configured parent or tenant ID may be filled into a request's
// empty parent field automatically (the service clients do it for list-like
// calls).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvix::checktvid {

// True when id parses as a resource ID and its type is allowed: an empty
// list, or a list of exactly one "*", allows every type; otherwise the type
// must equal one of the entries. A text that is not an ID is never allowed.
bool IsTVIDAllowedForAutoFill(std::string_view id, std::span<const std::string> allowedTypes);
bool IsTVIDAllowedForAutoFill(std::string_view id, std::span<const std::string_view> allowedTypes);

}  // namespace tarvix::checktvid
