#include "sdk/proto/tokensanitizer/text_sanitizer.h"

#include "sdk/proto/tokensanitizer/tokensanitizer.h"

namespace tarvix::tokensanitizer {
namespace {

bool isTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '+' || c == '/';
}

// The end of the word that starts at i.
size_t wordEnd(std::string_view text, size_t i) {
  while (i < text.size() && isTokenChar(text[i])) ++i;
  while (i < text.size() && text[i] == '=') ++i;
  return i;
}

// Whether before ends in the word "Bearer" (any case) and blanks.
bool endsWithBearerScheme(std::string_view before) {
  const size_t last = before.find_last_not_of(' ');
  if (last == std::string_view::npos || last + 1 == before.size()) return false;
  constexpr std::string_view kScheme = "bearer";
  if (last + 1 < kScheme.size()) return false;
  const size_t start = last + 1 - kScheme.size();
  for (size_t i = 0; i < kScheme.size(); ++i) {
    const char c = before[start + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return false;
  }
  return start == 0 || (!isTokenChar(before[start - 1]) && before[start - 1] != '=');
}

}  // namespace

std::string SanitizeText(std::string_view text) {
  const TokenSanitizer& sanitizer = CredentialsSanitizer();
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!isTokenChar(text[i])) {
      out += text[i++];
      continue;
    }
    const size_t end = wordEnd(text, i);
    const std::string_view word = text.substr(i, end - i);
    if (sanitizer.IsSupported(word) || endsWithBearerScheme(text.substr(0, i))) {
      out += sanitizer.Sanitize(word);
    } else {
      out += word;
    }
    i = end;
  }
  return out;
}

}  // namespace tarvix::tokensanitizer
