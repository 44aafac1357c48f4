// Standard base64 (the alphabet A-Z a-z 0-9 + /) with its padding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::text {

// The bytes of text: whole groups of four, "=" only to fill the last group.
// The bits a short last group leaves over are not looked at, as RFC 4648
// leaves to the decoder. Anything else is "illegal base64 data at input
// byte N", N counted from offset, where text starts in what was given.
Result<std::string> DecodeBase64(std::string_view text, size_t offset = 0);

}  // namespace tarvix::text
