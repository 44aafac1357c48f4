#include "base/text/shell_quote.h"

#include <algorithm>

namespace tarvix::text {

namespace {

bool plainShellByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == ':' || c == '=' || c == '@' || c == '_' || c == '+' || c == '%';
}

}  // namespace

std::string ShellQuote(std::string_view word) {
  if (!word.empty() && std::all_of(word.begin(), word.end(), plainShellByte)) return std::string(word);
  return ShellSingleQuote(word);
}

std::string ShellSingleQuote(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace tarvix::text
