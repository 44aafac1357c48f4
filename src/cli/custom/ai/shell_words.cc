#include "cli/custom/ai/shell_words.h"

#include "base/text/shell_quote.h"
#include "base/text/unicode.h"
#include "base/text/utf8.h"

namespace tarvix::ai {

namespace {

bool blank(char32_t r) { return r == ' ' || r == '\t' || r == '\r' || r == '\n'; }

}  // namespace

std::string shellJoin(const std::vector<shellArg>& words) {
  std::string out;
  for (const shellArg& w : words) {
    if (!out.empty()) out += ' ';
    out += w.raw ? w.value : text::ShellQuote(w.value);
  }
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

bool isRerunbenchWordRune(char32_t r) { return r == '_' || text::IsLetter(r) || text::IsDigit(r); }

namespace {

// posix: every single quote quotes, and inside double quotes a backslash
// escapes only $ ` " \ and a line break (which it removes with itself);
// otherwise the Rerunbench reading of splitRerunbenchArgs.
Result<std::vector<std::string>> splitWords(std::string_view input, bool posix) {
  enum class Quote { kNone, kSingle, kDouble };
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;  // a word has started, possibly still empty ("")
  bool escaped = false;
  bool escapedInDouble = false;
  Quote quote = Quote::kNone;
  char32_t prev = 0;  // the character before the current one, as written
  // A single quote between two word characters is an apostrophe (don't).
  auto apostrophe = [&](size_t next) {
    return !posix && isRerunbenchWordRune(prev) && next < input.size() &&
           isRerunbenchWordRune(text::DecodeRune(input.substr(next)).rune);
  };
  for (size_t i = 0; i < input.size();) {
    const text::DecodedRune d = text::DecodeRune(input.substr(i));
    const char32_t r = d.rune;
    // Invalid bytes are carried over as they are.
    const std::string_view raw = input.substr(i, d.size);
    const size_t next = i + d.size;
    if (escaped) {
      if (posix && r == '\n') {
        // A line continuation: both go.
      } else if (posix && escapedInDouble && r != '$' && r != '`' && r != '"' && r != '\\') {
        word += '\\';
        word += raw;
      } else {
        word += raw;
      }
      escaped = false;
    } else if (quote == Quote::kSingle) {
      if (r == '\'' && !apostrophe(next)) {
        quote = Quote::kNone;
      } else {
        word += raw;
      }
    } else if (quote == Quote::kDouble) {
      if (r == '\\') {
        escaped = true;
        escapedInDouble = true;
      } else if (r == '"') {
        quote = Quote::kNone;
      } else {
        word += raw;
      }
    } else if (blank(r)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      inWord = true;
      if (r == '\\') {
        escaped = true;
        escapedInDouble = false;
      } else if (r == '"') {
        quote = Quote::kDouble;
      } else if (r == '\'' && !apostrophe(next)) {
        quote = Quote::kSingle;
      } else {
        word += raw;
      }
    }
    prev = r;
    i = next;
  }
  if (escaped) return errors::New("unterminated escape");
  if (quote == Quote::kSingle) return errors::New("unterminated single quote");
  if (quote == Quote::kDouble) return errors::New("unterminated double quote");
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace

Result<std::vector<std::string>> splitRerunbenchArgs(std::string_view input) { return splitWords(input, false); }

Result<std::vector<std::string>> splitShellWords(std::string_view input) { return splitWords(input, true); }

}  // namespace tarvix::ai
