#include "cli/custom/ai/shell_words.h"


namespace tarvix::ai {

namespace {

bool safeUnquoted(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '/' || c == ':' || c == '=' || c == '@' || c == '_';
}

}  // namespace

bool canDoubleQuoteShellArg(std::string_view word) {
  if (word.find('\'') == std::string_view::npos) return false;
  return word.find_first_of(std::string_view("\"\\$`!\n\r", 7)) == std::string_view::npos;
}

std::string shellQuote(std::string_view word) {
  if (word.empty()) return "''";
  bool plain = true;
  for (char c : word) plain = plain && safeUnquoted(c);
  if (plain) return std::string(word);
  if (canDoubleQuoteShellArg(word)) return "\"" + std::string(word) + "\"";
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\"'\"'";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string quoteForServerSplit(std::string_view arg) {
  std::string out;
  bool wrap = arg.empty();
  for (char c : arg) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') wrap = true;
    out += c;
  }
  if (wrap) return "\"" + out + "\"";
  return out;
}


}  // namespace tarvix::ai
