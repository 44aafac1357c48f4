// Small quoting helpers for messages; text is quoted with text::Quote.
#pragma once

#include <string>
#include <vector>

namespace tarvix::command {

// 'c' for one byte, escaped as text::Quote escapes it.
std::string QuoteChar(char c);
// [a b c]: the words joined by blanks in brackets.
std::string BracketList(const std::vector<std::string>& words);

}  // namespace tarvix::command
