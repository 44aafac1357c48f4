/*
 * Builds short fragments for messages: one byte as a quoted character, and a word list in
 * brackets.
 */
#include "cli/command/quote.h"

#include <fmt/format.h>

#include "base/text/quote.h"

namespace tarvix::command {

// Where char is signed, the byte 0xE9 would arrive as -23; the cast passes 233.
std::string QuoteChar(char c) { return text::QuoteRune(static_cast<unsigned char>(c)); }

// An empty list gives "[]".
std::string BracketList(const std::vector<std::string>& words) {
  return fmt::format("[{}]", fmt::join(words, " "));
}

}  // namespace tarvix::command
