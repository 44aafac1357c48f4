#include "cli/command/quote.h"

#include <fmt/format.h>

#include "base/text/quote.h"

namespace tarvix::command {

std::string QuoteChar(char c) {
  if (c == '"') return "'\"'";
  if (c == '\'') return "'\\''";
  std::string q = text::Quote(std::string_view(&c, 1));
  return "'" + q.substr(1, q.size() - 2) + "'";
}

std::string BracketList(const std::vector<std::string>& words) {
  return fmt::format("[{}]", fmt::join(words, " "));
}

}  // namespace tarvix::command
