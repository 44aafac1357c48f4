// Quoting of texts and bytes in error messages: a double-quoted string with
// backslash escapes, and a single byte as a quoted character.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::lokiapi {

// "text" with \" \\ \n \t ... and \xNN / \uNNNN for what is not printable.
std::string Quote(std::string_view text);

// 'c' for one byte taken as a character (\x00, '\'' and the like escaped).
std::string QuoteByte(unsigned char c);

}  // namespace tarvix::lokiapi
