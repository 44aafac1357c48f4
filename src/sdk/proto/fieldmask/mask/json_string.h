// JSON string literals for keys of the mask text form (internal to the mask
// library).
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::mask {

// Appends s as a JSON string literal with the escaping that keeps the text
// safe inside HTML too: \" \\ \b \f \n \r \t, other control characters and
// < > & U+2028 U+2029 as \u00XX / \u20XX. Other bytes, including non-ASCII
// and bytes that are not valid UTF-8, are copied unchanged so that every key
// survives a round trip.
void AppendJSONString(std::string& out, std::string_view s);

// Decodes one complete JSON string literal (quotes included). Bytes that are
// not valid UTF-8 are kept as they are; an escaped lone surrogate becomes
// U+FFFD.
Result<std::string> DecodeJSONString(std::string_view literal);

}  // namespace tarvix::mask
