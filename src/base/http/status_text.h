// The reason phrases of HTTP status codes, for status lines in messages
// ("404 Not Found").
#pragma once

#include <string>

namespace tarvix::http {

// The standard reason phrase of the code; empty for an unknown code.
std::string StatusText(int code);

// "<code> <reason>", or the code alone when it has no standard reason.
std::string StatusLine(int code);

}  // namespace tarvix::http
