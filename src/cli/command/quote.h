// Quoting of user-supplied text in messages: control characters are escaped
// so that a typed argument can never write terminal controls into an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvix::command {

// "text" with \" \\ and control characters escaped (\n, \t, \x1b, ...).
std::string Quote(std::string_view s);
// 'c' for one byte, escaped like Quote.
std::string QuoteChar(char c);
// `text` when it holds no backquote or control character, else Quote(text).
std::string BackQuote(std::string_view s);
// [a b c]: the words joined by blanks in brackets.
std::string BracketList(const std::vector<std::string>& words);

}  // namespace tarvix::command
