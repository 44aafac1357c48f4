#include "o11y/lokiapi/quote.h"

#include "base/text/quote.h"

namespace tarvix::lokiapi {

std::string Quote(std::string_view text) { return text::Quote(text); }

// The byte is taken as the code point of the same number, like a Latin-1
// character.
std::string QuoteByte(unsigned char c) { return text::QuoteRune(c); }

}  // namespace tarvix::lokiapi
