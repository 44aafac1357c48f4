// The rules that read a text as it stands (a value cut short, a short word
// the user sent, a value too long for the forms), applied to every text the
// search reads: the text, its escapes read one level (each the bytes it
// stands for), and what its runs of base64 and hex decode to, each of those
// read so again up to kMostLevels. The forms need none of this: the stream
// reads the escapes, and the search of the texts inside (inside.h) the
// escapes inside those.
#include <algorithm>
#include <array>

#include "base/secrets/readings/decoded.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/readings/inside.h"
#include "base/secrets/rules/ends.h"
#include "base/secrets/rules/words.h"
#include "base/secrets/search/search.h"

namespace tarvix::secrets {

using namespace internal;

namespace {

constexpr size_t npos = std::string_view::npos;

// How many letters of an escape the text left unfinished at text[at]
// before an ellipsis, a closing quote or its end ("\u04...", "%2..."):
// the text cut a value's byte there, as it cuts it after a whole escape.
size_t unfinishedEscapeAt(std::string_view text, size_t at) {
  size_t digits = at + 1;
  if (text[at] == '\\') {
    if (digits >= text.size() || (text[digits] != 'u' && text[digits] != 'x')) return 0;
    ++digits;
  } else if (text[at] != '%') {
    return 0;
  }
  const size_t first = digits;
  while (digits < text.size() && digits - first < 3 && hexValue(byteAt(text, digits)) >= 0) ++digits;
  if (digits == first) return 0;
  if (digits < text.size() && text[digits] != '.' && text[digits] != '"' && byteAt(text, digits) != 0xe2) return 0;
  return digits - at;
}

// What a stretch of text pads its inner text with where it is not the
// text's end: a letter, so that the text goes on there and cuts no value.
constexpr unsigned char kGoesOn = '_';

// The stretches [begin, end) of text around its escapes from `from` on
// (those it left unfinished too), reach bytes on either side, those that
// meet one. Without quotes, a JSON text's escapes of a quote, a slash or a
// control character begin none, nor YAML's fold: the rules read those
// themselves (ends.h, words.h), and only a long value needs them read.
SecretRuns escapeStretches(std::string_view text, size_t from, size_t reach, bool quotes) {
  SecretRuns stretches;
  constexpr std::array<char, 3> kIntroducers = {'\\', '%', '&'};
  std::array<size_t, 3> next{};
  for (size_t k = 0; k < next.size(); ++k) next[k] = from < text.size() ? text.find(kIntroducers[k], from) : npos;
  for (;;) {
    const size_t k = static_cast<size_t>(std::min_element(next.begin(), next.end()) - next.begin());
    const size_t i = next[k];
    if (i == npos) return stretches;
    next[k] = text.find(kIntroducers[k], i + 1);
    if (!stretches.empty() && i + reach <= stretches.back().second) continue;
    if (!quotes && text[i] == '\\' && i + 1 < text.size() &&
        std::string_view("\"/bfnrt\n\r").find(text[i + 1]) != std::string_view::npos) {
      continue;
    }
    if (!decodeAt(text, i, kAllEscapes & ~kDoubledQuotes).escaped && unfinishedEscapeAt(text, i) == 0) continue;
    internal::addStretch(stretches, i, reach, text.size());
  }
}

// The literal blocks of YAML in text ("key: |" and lines indented after
// it), each as the scalar it holds: its lines without the block's
// indentation, its line breaks kept.
std::vector<InnerText> literalBlocks(std::string_view text) {
  std::vector<InnerText> blocks;
  for (size_t bar = text.find('|'); bar != npos; bar = text.find('|', bar + 1)) {
    size_t at = bar + 1;
    while (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    if (at >= text.size() || text[at] != '\n' || (bar > 0 && text[bar - 1] != ' ')) continue;
    ++at;
    size_t indent = 0;
    while (at + indent < text.size() && text[at + indent] == ' ') ++indent;
    if (indent == 0) continue;
    InnerText block;
    for (size_t line = at; line < text.size();) {
      const size_t lineEnd = std::min(text.find('\n', line), text.size());
      const bool blank = text.substr(line, lineEnd - line).find_first_not_of(' ') == std::string_view::npos;
      if (!blank && (lineEnd - line < indent || text.substr(line, indent).find_first_not_of(' ') != std::string_view::npos)) {
        break;
      }
      for (size_t k = std::min(line + indent, lineEnd); k < lineEnd; ++k) block.Add(byteAt(text, k), k, k + 1);
      if (lineEnd < text.size()) block.Add('\n', lineEnd, lineEnd + 1);
      line = lineEnd + 1;
      bar = lineEnd;
    }
    if (!block.bytes.empty()) blocks.push_back(std::move(block));
  }
  return blocks;
}

bool isContinuation(unsigned char b) { return (b & 0xc0) == 0x80; }

// text[begin, end) read one level: each escape as the bytes it stands for,
// past end where one goes on there. An escape of one byte beyond ASCII that
// begins no UTF-8 character with the bytes after it, nor goes on one,
// stands for the code point of that number, as Python's ascii() and YAML's
// "\xe4" write it. An escape the text left unfinished where it cuts is
// read as nothing, and hidden with the byte before it.
InnerText readEscapes(std::string_view text, size_t begin, size_t end) {
  InnerText inner;
  inner.bytes.reserve(end - begin + 2);
  inner.places.reserve(end - begin + 2);
  if (begin > 0) inner.Add(kGoesOn, begin, begin);
  int pending = 0;
  size_t i = begin;
  while (i < end) {
    if (!beginsEscape(byteAt(text, i))) {
      inner.Add(byteAt(text, i), i, i + 1);
      pending = 0;
      ++i;
      continue;
    }
    const Decoded d = decodeAt(text, i, kAllEscapes & ~kDoubledQuotes);
    if (!d.escaped && beginsEscape(byteAt(text, i))) {
      if (const size_t unfinished = unfinishedEscapeAt(text, i)) {
        if (!inner.places.empty()) inner.places.back().second = i + unfinished;
        i += unfinished;
        continue;
      }
    }
    if (d.escaped && d.count == 1 && d.bytes[0] >= 0x80) {
      const unsigned char b = d.bytes[0];
      const bool goesOn = pending > 0 && isContinuation(b);
      const bool begins = !goesOn && b >= 0xc2 && b <= 0xf4 && d.end < text.size() &&
                          isContinuation(decodeAt(text, d.end, kAllEscapes & ~kDoubledQuotes).bytes[0]);
      if (goesOn) {
        --pending;
      } else if (begins) {
        pending = b < 0xe0 ? 1 : b < 0xf0 ? 2 : 3;
      } else {
        inner.Add(static_cast<unsigned char>(0xc0 | b >> 6), i, d.end);
        inner.Add(static_cast<unsigned char>(0x80 | (b & 0x3f)), i, d.end);
        i = d.end;
        continue;
      }
    } else {
      pending = 0;
    }
    for (size_t k = 0; k < d.count; ++k) inner.Add(d.bytes[k], i, d.end);
    i = d.end;
  }
  if (i < text.size()) inner.Add(kGoesOn, i, i);
  return inner;
}

// The places in inner of the spans of the text inner was read out of.
SecretRuns placesInside(const InnerText& inner, QuotedSpans spans) {
  SecretRuns inside;
  const auto at = [&](size_t place) {
    const auto it = std::lower_bound(inner.places.begin(), inner.places.end(), place,
                                     [](const std::pair<size_t, size_t>& p, size_t v) { return p.first < v; });
    return static_cast<size_t>(it - inner.places.begin());
  };
  for (const auto& [begin, end] : spans) inside.emplace_back(at(begin), at(end));
  return inside;
}

// Adds to runs each of pieces that no run of forms (in order) overlaps.
void addPieces(const SecretRuns& pieces, const SecretRuns& forms, SecretRuns& runs) {
  for (const auto& piece : pieces) {
    const auto after = std::lower_bound(forms.begin(), forms.end(), std::make_pair(piece.second, size_t{0}));
    const bool overlaps = after != forms.begin() && std::prev(after)->second > piece.first;
    if (!overlaps) runs.push_back(piece);
  }
}

}  // namespace

void HeldForms::applyRules(std::string_view text, QuotedSpans quoted, size_t level, size_t escapes, bool asLong,
                           const SecretRuns& forms, SecretRuns& runs) const {
  if (ends_ != nullptr && forms.empty()) {
    // Where no form stands, every piece is one.
    ends_->Find(text, quoted, runs);
  } else if (ends_ != nullptr) {
    SecretRuns pieces;
    ends_->Find(text, quoted, pieces);
    addPieces(pieces, forms, runs);
  }
  if (words_ != nullptr) words_->Find(text, runs);
  if (asLong && levels_ != nullptr) {
    for (const auto& m : *levels_) {
      if (!m->whole.values.empty()) m->whole.Find(text, runs);
    }
  }
  if (level >= kMostLevels) return;
  // Where the first scan tells the text holds no form, nor an escape, nor
  // base64's padding, no base64 in it may hold one.
  if (escapes != npos) applyRulesInReadings(text, quoted, level, escapes, forms, runs);
}

[[gnu::noinline]] void HeldForms::applyRulesInReadings(std::string_view text, QuotedSpans quoted, size_t level,
                                                       size_t escapes, const SecretRuns& forms, SecretRuns& runs) const {
  const size_t fewest = words_ != nullptr ? SecretRegistry::kMinWordBytes : SecretRegistry::kMinBytes;
  for (const DecodedText& decoded : decodedTexts(text, fewest, escapes)) {
    SecretRuns found;
    searchText(decoded.bytes, {}, level + 1, found);
    // A short value's own base64 or hex, which a word fills, is none: so
    // few characters of a common alphabet are as often an identifier.
    const bool filled = decoded.bytes.size() < SecretRegistry::kMinBytes && found.size() == 1 &&
                        found[0] == std::make_pair(size_t{0}, decoded.bytes.size());
    if (filled) continue;
    SecretRuns outer;
    addOuterRuns(decoded, found, outer);
    for (const auto& run : outer) {
      if (run.first < run.second) runs.push_back(run);
    }
  }
  // A piece of a value, each of its bytes an escape of a few letters, and
  // what cuts it.
  size_t longest = std::max(ends_ != nullptr ? ends_->Longest() : 0, words_ != nullptr ? words_->Longest() : 0);
  bool documents = false;
  if (levels_ != nullptr) {
    for (const auto& m : *levels_) {
      for (const std::string& value : m->whole.values) longest = std::max(longest, value.size());
      documents = documents || !m->whole.values.empty();
    }
  }
  const size_t reach = 6 * longest + 16;
  if (documents) {
    for (const InnerText& block : literalBlocks(text)) {
      SecretRuns found;
      applyRules(block.bytes, {}, level + 1, 0, true, {}, found);
      addOuterRuns(block, found, runs);
    }
  }
  for (const auto& [begin, end] : escapeStretches(text, escapes, reach, documents)) {
    const InnerText inner = readEscapes(text, begin, end);
    // The forms of the text read one level are the stream's, found already.
    SecretRuns found;
    applyRules(inner.bytes, placesInside(inner, quoted), level + 1, 0, true, placesInside(inner, forms), found);
    addOuterRuns(inner, found, runs);
  }
}

}  // namespace tarvix::secrets
