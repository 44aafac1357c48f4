#include "sdk/proto/tokensanitizer/text_sanitizer.h"

#include "sdk/proto/tokensanitizer/secret_registry.h"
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

// Whether word, followed in the text by what follows, is the visible part of
// a display form: the sanitizer's mark follows, and the sanitizer shows any
// longer token that begins with word as word and the mark.
bool isDisplayForm(const TokenSanitizer& sanitizer, std::string_view word, std::string_view follows) {
  constexpr std::string_view kMark = "**";
  if (follows.substr(0, kMark.size()) != kMark) return false;
  std::string longer(word);
  longer += 'x';
  const std::string shown = sanitizer.Sanitize(longer);
  return shown.size() == word.size() + kMark.size() && shown.starts_with(word) && shown.ends_with(kMark);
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
    if ((sanitizer.IsSupported(word) || endsWithBearerScheme(text.substr(0, i))) &&
        !isDisplayForm(sanitizer, word, text.substr(end))) {
      out += sanitizer.Sanitize(word);
    } else {
      out += word;
    }
    i = end;
  }
  return out;
}

std::string HideSecrets(std::string_view text) { return SanitizeText(HeldSecrets().Hide(text)); }

}  // namespace tarvix::tokensanitizer
