#include "sdk/proto/tokensanitizer/text_sanitizer.h"

#include <vector>

#include "base/io/io.h"
#include "base/secrets/secret_registry.h"
#include "base/text/quote.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"
#include "sdk/tvid/tvid.h"

namespace tarvix::tokensanitizer {
namespace {

// The least length of a token's secret part: 128 bits in base64.
constexpr size_t kMinSecretPart = 22;

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isTokenChar(char c) { return isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/'; }

bool isBase64Char(char c) { return isAlnum(c) || c == '-' || c == '_' || c == '+' || c == '/'; }

// The end of the word that starts at i.
size_t wordEnd(std::string_view text, size_t i) {
  while (i < text.size() && isTokenChar(text[i])) ++i;
  while (i < text.size() && text[i] == '=') ++i;
  return i;
}

// Base64 characters of either alphabet, then any padding.
bool isBase64(std::string_view part) {
  size_t i = 0;
  while (i < part.size() && isBase64Char(part[i])) ++i;
  while (i < part.size() && part[i] == '=') ++i;
  return i == part.size();
}

// A part that encodes random bytes: long, and mixing capitals with small
// letters or digits, as no version, host name or file name does.
bool isSecretPart(std::string_view part) {
  if (part.size() < kMinSecretPart || !isBase64(part)) return false;
  bool upper = false;
  bool other = false;
  for (const char c : part) {
    upper = upper || (c >= 'A' && c <= 'Z');
    other = other || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  }
  return upper && other;
}

std::vector<std::string_view> splitAt(std::string_view s, std::string_view delimiter) {
  std::vector<std::string_view> parts;
  for (size_t at = s.find(delimiter); at != std::string_view::npos && !delimiter.empty(); at = s.find(delimiter)) {
    parts.push_back(s.substr(0, at));
    s.remove_prefix(at + delimiter.size());
  }
  parts.push_back(s);
  return parts;
}

bool hasTokenShape(std::string_view word) {
  if (word.size() < kMinSecretPart) return false;
  for (const auto& [label, version] : CredentialsTokenVersions()) {
    if (!word.starts_with(version.Prefix)) continue;
    // The parts as the sanitizer splits the token (the prefix is made of
    // base64's characters too).
    const std::vector<std::string_view> parts = splitAt(word, version.Delimiter);
    if (parts.size() < static_cast<size_t>(version.TokenPartsCount)) return false;
    if (version.SignaturePosition < 0) {
      // No signature: the body is the secret.
      bool secret = false;
      for (const std::string_view part : parts) {
        if (!isBase64(part)) return false;
        secret = secret || isSecretPart(part);
      }
      return secret;
    }
    const auto signature = static_cast<size_t>(version.SignaturePosition);
    if (parts.size() <= signature) return false;
    for (size_t i = 0; i < signature; ++i) {
      if (!isBase64(parts[i])) return false;
    }
    return isSecretPart(parts[signature]);
  }
  return false;
}

bool endsWithWord(std::string_view before, std::string_view lowerWord) {
  if (before.size() < lowerWord.size()) return false;
  const std::string_view tail = before.substr(before.size() - lowerWord.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != lowerWord[i]) return false;
  }
  return before.size() == lowerWord.size() || !isAlnum(before[before.size() - lowerWord.size() - 1]);
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Whether before ends in an authorization header's name, its colon and the
// scheme "Bearer" (any case) and blanks.
bool endsWithBearerHeader(std::string_view before) {
  std::string_view s = trimBlanks(before);
  if (s.size() == before.size() || !endsWithWord(s, "bearer")) return false;
  s = trimBlanks(s.substr(0, s.size() - 6));
  if (s.empty() || s.back() != ':') return false;
  return endsWithWord(trimBlanks(s.substr(0, s.size() - 1)), "authorization");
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

// Whether [begin, end) of text lies inside the type of the resource ID
// that stands in id (a span of text), and that type is one the schema
// names: "instance" in "computeinstance-e00abc". Only an ID of the
// platform's exact form has a type; it is checked here, where a held value
// was found in it, so that a run that finds none checks nothing.
bool insideIDType(std::string_view text, const std::pair<size_t, size_t>& id, size_t begin, size_t end,
                  IDKindCheck isKind) {
  if (isKind == nullptr || begin < id.first || end > id.second) return false;
  const std::string_view word = text.substr(id.first, id.second - id.first);
  const size_t dash = word.find('-');
  if (dash == std::string_view::npos || end > id.first + dash) return false;
  return tvid::Valid(word) && isKind(word.substr(0, dash));
}

}  // namespace

std::string HideSecrets(std::string_view text) { return HideSecretsOutside(text, {}); }

std::string HideSecretsIn(const errors::QuotedText& text) {
  return HideSecretsOutside(text.text, {}, {}, nullptr, text.quotes);
}

namespace {
// Standard error is gated by the same rule as the records.
[[maybe_unused]] const bool stderrGateSet = (io::SetStderrGate(&HideSecrets), true);
}  // namespace

std::string HideSecretsOutside(std::string_view text, const SecretRuns& fixed, const SecretRuns& ids,
                               IDKindCheck isKind, QuotedSpans quoted) {
  const SecretRuns runs = HeldSecrets().Find(text, quoted);
  if (runs.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  auto span = fixed.begin();
  auto id = ids.begin();
  for (const auto& [begin, end] : runs) {
    while (span != fixed.end() && span->second < end) ++span;
    while (id != ids.end() && id->second < end) ++id;
    const bool ownWords = span != fixed.end() && span->first <= begin;
    if (ownWords || (id != ids.end() && insideIDType(text, *id, begin, end, isKind))) continue;
    out.append(text.substr(at, begin - at));
    out += kHiddenSecret;
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

FixedText& FixedText::Quoted(std::string_view text) {
  if (!text.empty()) quoted_.emplace_back(text_.size(), text_.size() + text.size());
  text_.append(text);
  return *this;
}

FixedText& FixedText::Add(const errors::QuotedText& text) {
  for (const auto& [begin, end] : text.quotes) quoted_.emplace_back(text_.size() + begin, text_.size() + end);
  text_.append(text.text);
  return *this;
}

FixedText& FixedText::QuotedID(std::string_view id, IDKindCheck isKind) {
  isKind_ = isKind;
  const size_t begin = text_.size();
  text::AppendQuote(text_, id);
  // An ID that needed escapes is no ID of the platform: it is quoted text.
  if (text_.size() == begin + id.size() + 2) ids_.emplace_back(begin + 1, begin + 1 + id.size());
  return *this;
}

FixedText& FixedText::fixed(std::string_view words) {
  const size_t begin = text_.size();
  text_.append(words);
  // Two fixed parts in a row are one span: a run across both is the CLI's.
  if (!fixed_.empty() && fixed_.back().second == begin) {
    fixed_.back().second = text_.size();
  } else if (!words.empty()) {
    fixed_.emplace_back(begin, text_.size());
  }
  return *this;
}

std::string SanitizeTraceText(std::string_view text) {
  const TokenSanitizer& sanitizer = CredentialsSanitizer();
  std::string out;
  size_t copied = 0;  // text before this is in out
  for (size_t i = 0; i < text.size();) {
    if (!isTokenChar(text[i])) {
      ++i;
      continue;
    }
    const size_t end = wordEnd(text, i);
    const std::string_view word = text.substr(i, end - i);
    const bool token = endsWithBearerHeader(text.substr(0, i)) ? !isDisplayForm(sanitizer, word, text.substr(end))
                                                               : hasTokenShape(word);
    if (token) {
      if (out.empty()) out.reserve(text.size());
      out.append(text.substr(copied, i - copied));
      out += sanitizer.Sanitize(word);
      copied = end;
    }
    i = end;
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

}  // namespace tarvix::tokensanitizer
