#include "base/secrets/rules/words.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/rules/ends.h"
#include "base/text/unicode.h"
#include "base/text/utf8.h"

namespace tarvix::secrets {

using internal::byteAt;
using internal::decodeAt;
using internal::Decoded;

// Named apart: the sources of the library may be compiled as one.
namespace words {
namespace {

constexpr unsigned kEscapes = internal::kBackslash | internal::kPercent;

// Whether bytes (one character, as an escape gives it) are a word's.
bool wordCharacter(std::string_view bytes) {
  const text::DecodedRune rune = text::DecodeRune(bytes);
  if (rune.size == 0 || (rune.rune == text::kRuneError && rune.size == 1)) return false;
  return rune.rune == '_' || text::IsLetter(rune.rune) || text::IsDigit(rune.rune);
}

bool asciiWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A word as quoted-printable writes it, where that differs from the word:
// of its UTF-8, and of Latin-1's bytes where its characters are Latin-1's
// ("p=E4sswd" for "pässwd"), as a mail writer of that charset sends it.
std::vector<std::string> quotedPrintable(std::string_view value) {
  std::vector<std::string> out;
  if (std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '='; })) {
    return out;
  }
  out.push_back(internal::quotedPrintableOf(value));
  if (const std::string latin = internal::latin1Of(value); !latin.empty() && latin != value) {
    out.push_back(internal::quotedPrintableOf(latin));
  }
  return out;
}

// Whether text[at] is a backslash that the ones before it escape.
bool escapedBackslash(std::string_view text, size_t at) {
  size_t before = 0;
  while (before < at && text[at - 1 - before] == '\\') ++before;
  return before % 2 == 1;
}

// The character of the escape that ends at text[at], if one does: a named
// letter ("\n"), "\xHH" or "%HH", "\uHHHH", a surrogate pair.
std::optional<std::string> escapeEndingAt(std::string_view text, size_t at) {
  for (const size_t length : {size_t{2}, size_t{3}, size_t{4}, size_t{6}, size_t{12}}) {
    if (length > at) break;
    const size_t begin = at - length;
    if ((text[begin] != '\\' && text[begin] != '%') || (text[begin] == '\\' && escapedBackslash(text, begin))) {
      continue;
    }
    const Decoded d = decodeAt(text, begin, kEscapes);
    if (d.escaped && d.end == at) return std::string(reinterpret_cast<const char*>(d.bytes.data()), d.count);
  }
  return std::nullopt;
}

}  // namespace
}  // namespace words

bool internal::wordBeside(std::string_view text, size_t at, bool before) {
  using namespace words;
  if (before) {
    if (at == 0) return false;
    const unsigned char c = byteAt(text, at - 1);
    if (c < 0x80 && !asciiWordByte(c)) return false;
    if (const auto escaped = escapeEndingAt(text, at)) return wordCharacter(*escaped);
    if (c < 0x80) return true;
    size_t begin = at - 1;
    while (begin > 0 && at - begin < 4 && (byteAt(text, begin) & 0xc0) == 0x80) --begin;
    return wordCharacter(text.substr(begin, at - begin));
  }
  if (at >= text.size()) return false;
  const unsigned char c = byteAt(text, at);
  if (c == '\\' || c == '%') {
    const Decoded d = decodeAt(text, at, kEscapes);
    return d.escaped && wordCharacter(std::string_view(reinterpret_cast<const char*>(d.bytes.data()), d.count));
  }
  if (c < 0x80) return asciiWordByte(c);
  return wordCharacter(text.substr(at, 4));
}

void HeldForms::Words::Add(std::string_view value) {
  using namespace words;
  std::vector<std::string> forms = internal::quotedAsJSON(value);
  for (std::string& written : quotedPrintable(value)) forms.push_back(std::move(written));
  for (std::string& form : forms) {
    if (form.empty() || held_.contains(form)) continue;
    const std::string_view held = forms_.emplace_back(std::move(form));
    held_.insert(held);
    firsts_[byteAt(held, 0)] = true;
    if (std::find(lengths_.begin(), lengths_.end(), held.size()) == lengths_.end()) {
      lengths_.push_back(held.size());
      std::sort(lengths_.begin(), lengths_.end(), std::greater<>());
    }
  }
}

void HeldForms::Words::Find(std::string_view text, SecretRuns& runs) const {
  using namespace words;
  if (held_.empty()) return;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!firsts_[byteAt(text, at)] || internal::wordBeside(text, at, true)) continue;
    for (const size_t length : lengths_) {
      if (length > text.size() - at || !held_.contains(text.substr(at, length))) continue;
      if (internal::wordBeside(text, at + length, false)) continue;
      runs.emplace_back(at, at + length);
      at += length - 1;
      break;
    }
  }
}

}  // namespace tarvix::secrets
