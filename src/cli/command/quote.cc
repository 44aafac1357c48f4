#include "cli/command/quote.h"

#include <fmt/format.h>

namespace tarvix::command {
namespace {

void appendEscaped(std::string& out, unsigned char c, char quote) {
  switch (c) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    case '\\': out += "\\\\"; return;
    default: break;
  }
  if (c == static_cast<unsigned char>(quote)) {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c < 0x20 || c == 0x7f) {
    out += fmt::format("\\x{:02x}", c);
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (char c : s) appendEscaped(out, static_cast<unsigned char>(c), '"');
  out += '"';
  return out;
}

std::string QuoteChar(char c) {
  std::string out = "'";
  appendEscaped(out, static_cast<unsigned char>(c), '\'');
  out += '\'';
  return out;
}

std::string BackQuote(std::string_view s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '`' || u < 0x20 || u == 0x7f) return Quote(s);
  }
  return fmt::format("`{}`", s);
}

std::string BracketList(const std::vector<std::string>& words) {
  return fmt::format("[{}]", fmt::join(words, " "));
}

}  // namespace tarvix::command
