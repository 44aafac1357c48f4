/*
 * Quotes one word for a POSIX shell. ShellQuote takes the lightest form that works: bare, then
 * double quotes, then single quotes; ShellSingleQuote goes straight to the last.
 */
#include "base/text/shell_quote.h"

#include <algorithm>

namespace tarvix::text {

namespace {

bool plainShellByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == ':' || c == '=' || c == '@' || c == '_';
}

// A word with a single quote that double quotes keep literal.
bool canDoubleQuote(std::string_view word) {
  return word.find('\'') != std::string_view::npos && word.find_first_of("\"\\$`!\r\n") == std::string_view::npos;
}

// quote stands in for each ' and must close the quotes, add a ' and reopen them: with '\'' the
// word it's becomes 'it'\''s'.
std::string singleQuoted(std::string_view word, std::string_view quote) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += quote;
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string ShellQuote(std::string_view word) {
  // all_of is true for an empty word, which would then vanish from the command line; the first
  // test sends it on to become ''.
  if (!word.empty() && std::all_of(word.begin(), word.end(), plainShellByte)) return std::string(word);
  if (canDoubleQuote(word)) return "\"" + std::string(word) + "\"";
  return singleQuoted(word, "'\"'\"'");
}

std::string ShellSingleQuote(std::string_view word) { return singleQuoted(word, "'\\''"); }

}  // namespace tarvix::text
