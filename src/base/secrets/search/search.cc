#include "base/secrets/search/search.h"

#include <algorithm>
#include <cstring>

#include "base/secrets/held/anchor.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/inside.h"
#include "base/secrets/readings/readings.h"
#include "base/secrets/rules/ends.h"
#include "base/secrets/rules/words.h"
#include "base/secrets/search/clean_texts.h"
#include "base/secrets/search/search_text.h"
#include "base/secrets/search/search_wide.h"

namespace tarvix::secrets {

using namespace internal;

namespace {

// Adds to runs the forms of m that text holds, searched from where one may
// be (formsFrom).
[[gnu::always_inline]] inline void searchFrom(const HeldForms::Matchers& m, std::string_view text,
                                              std::vector<std::string>* hits, SecretRuns& runs, size_t* inside = nullptr) {
  const size_t from = formsFrom(m, text, inside);
  if (from == std::string_view::npos) return;
  const size_t before = runs.size();
  Search(m, text.substr(from), hits).Run(runs);
  for (size_t k = before; k < runs.size(); ++k) {
    runs[k].first += from;
    runs[k].second += from;
  }
}

constexpr size_t kKeyBytes = 8;
// Every value held has as many bytes.
static_assert(kKeyBytes <= SecretRegistry::kMinBytes);
constexpr unsigned kFilterBits = 16;

uint64_t keyAt(const char* bytes) {
  uint64_t key = 0;
  std::memcpy(&key, bytes, kKeyBytes);
  return key;
}

size_t filterBit(uint64_t key) { return static_cast<size_t>((key * 0x9e3779b97f4a7c15) >> (64 - kFilterBits)); }

// Where value ends when it stands in text from at on, or 0; a value that
// wraps may have line breaks, and the blanks that indent the line after
// one, between its characters.
size_t wholeEndAt(std::string_view text, size_t at, std::string_view value, bool wraps) {
  if (!wraps) return text.substr(at, value.size()) == value ? at + value.size() : 0;
  size_t i = at;
  for (const char c : value) {
    if (i < text.size() && isLineBreak(byteAt(text, i))) {
      while (i < text.size() && isLineBreak(byteAt(text, i))) ++i;
      while (i < text.size() && isBlank(byteAt(text, i))) ++i;
    }
    if (i >= text.size() || text[i] != c) return 0;
    ++i;
  }
  return i;
}

// runs in order, with those that overlap or touch merged.
void normalise(SecretRuns& runs) {
  std::sort(runs.begin(), runs.end());
  size_t kept = 0;
  for (const auto& [begin, end] : runs) {
    if (kept > 0 && begin <= runs[kept - 1].second) {
      runs[kept - 1].second = std::max(runs[kept - 1].second, end);
    } else {
      runs[kept++] = {begin, end};
    }
  }
  runs.resize(kept);
}

}  // namespace

void HeldForms::Matchers::Whole::Add(std::string value, bool wrapped) {
  if (filter.empty()) filter.resize((size_t{1} << kFilterBits) / 64);
  const uint64_t key = keyAt(value.data());
  const size_t bit = filterBit(key);
  filter[bit >> 6] |= uint64_t{1} << (bit & 63);
  byKey.emplace(key, static_cast<uint32_t>(values.size()));
  values.push_back(std::move(value));
  wraps.push_back(wrapped);
}

void HeldForms::Matchers::Whole::Find(std::string_view text, SecretRuns& runs) const {
  if (values.empty() || text.size() < kKeyBytes) return;
  const uint64_t* const bits = filter.data();
  for (size_t at = 0; at + kKeyBytes <= text.size(); ++at) {
    const uint64_t key = keyAt(text.data() + at);
    const size_t bit = filterBit(key);
    if (!((bits[bit >> 6] >> (bit & 63)) & 1)) continue;
    const auto [first, last] = byKey.equal_range(key);
    for (auto it = first; it != last; ++it) {
      if (const size_t end = wholeEndAt(text, at, values[it->second], wraps[it->second])) runs.emplace_back(at, end);
    }
  }
}

HeldForms::Matchers::Anchored::Key HeldForms::Matchers::Anchored::KeyOf(std::string_view anchor) {
  static_assert(kAnchorBytes <= sizeof(Key));
  Key key = 0;
  for (size_t k = 0; k < sizeof(Key); ++k) key = key << 8 | (k < anchor.size() ? byteAt(anchor, k) : 0);
  return key;
}

void HeldForms::Matchers::Anchored::Find(std::string_view text, const std::vector<std::string>& hits,
                                         SecretRuns& runs) const {
  if (hits.empty()) return;
  // The values whose anchor stands in the text, each once.
  std::vector<uint32_t> named;
  for (const std::string& hit : hits) {
    const auto [from, to] = byKey.equal_range(KeyOf(hit));
    for (auto at = from; at != to; ++at) named.push_back(at->second);
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  std::shared_ptr<const Matchers> theirs;
  if (last != nullptr) {
    const std::lock_guard lock(last->mutex);
    if (last->named == named) theirs = last->matchers;
  }
  if (theirs == nullptr) {
    PatternMatcher::Patterns forms;
    for (const uint32_t i : named) internal::addForms(values[i], forms);
    theirs = std::make_shared<const Matchers>(std::move(forms));
    if (last != nullptr && named.size() <= kMostLast) {
      const std::lock_guard lock(last->mutex);
      last->named = named;
      last->matchers = theirs;
    }
  }
  if (theirs->forms.MaxLength() > 0) Search(*theirs, text).Run(runs);
}

HeldForms::Matchers internal::ReadingBy(const HeldForms::Matchers& m, Reading reading, Groups groups) {
  HeldForms::Matchers by = m;
  by.wide = m.wide && reading == Reading::kWide;
  by.readsBlocks = m.readsBlocks && reading <= Reading::kCompared;
  if (groups != Groups::kAsMade) by.fewGroupBegins = groups == Groups::kAsked;
  return by;
}

SecretRuns internal::SearchOf(const HeldForms::Matchers& m, std::string_view text) {
  SecretRuns runs;
  if (m.forms.MaxLength() > 0) searchFrom(m, text, nullptr, runs);
  normalise(runs);
  return runs;
}

// Inline: most texts are searched once, and this is all their search.
[[gnu::always_inline]] inline bool HeldForms::findForms(std::string_view text, SecretRuns& runs, size_t* inside) const {
  bool scanned = anchors_ != nullptr;
  if (levels_ != nullptr) {
    for (const auto& m : *levels_) {
      // An automaton may hold only documents, found as they stand.
      if (m->forms.MaxLength() > 0) {
        searchFrom(*m, text, nullptr, runs, inside);
        scanned = true;
      }
      if (!m->whole.values.empty()) m->whole.Find(text, runs);
    }
  }
  if (anchors_ != nullptr) {
    const std::shared_lock lock(anchors_->mutex);
    const Matchers& m = anchors_->matchers;
    if (m.forms.MaxLength() > 0) {
      std::vector<std::string> hits;
      searchFrom(m, text, &hits, runs, inside);
      if (!hits.empty()) m.anchored.Find(text, hits, runs);
    }
  }
  return scanned;
}

[[gnu::always_inline]] inline void HeldForms::searchTextInline(std::string_view text, QuotedSpans quoted, size_t level,
                                                                SecretRuns& runs) const {
  size_t inside = std::string_view::npos;
  const bool scanned = findForms(text, runs, level < kMostLevels ? &inside : nullptr);
  if (inside != std::string_view::npos) {
    findInside(text, inside, level, runs);
    findOtherReadings(text, inside, level, runs);
  } else if (!scanned && (ends_ != nullptr || words_ != nullptr) && level < kMostLevels) {
    // No forms held, no first scan: the rules read the readings from the
    // text's start.
    findOtherReadings(text, 0, level, runs);
  }
  // Where no automaton of forms read it, no first scan told where escapes
  // may stand.
  if (!scanned) inside = 0;
  if (!scanned && ends_ == nullptr && words_ == nullptr) return;
  // Most texts hold no form and no escape: all the rules ask of them is
  // the values cut short, asked here without the rules' call.
  if (runs.empty() && inside == std::string_view::npos && words_ == nullptr) {
    if (ends_ != nullptr) ends_->Find(text, quoted, runs);
    return;
  }
  static const SecretRuns kNoForms;
  if (runs.empty()) return applyRules(text, quoted, level, inside, false, kNoForms, runs);
  normalise(runs);
  const SecretRuns forms = runs;
  applyRules(text, quoted, level, inside, false, forms, runs);
}

// Kept apart, as the one call a text's search is (bench/held_secrets_cli.sh counts it).
[[gnu::noinline]] SecretRuns HeldForms::Find(std::string_view text, QuotedSpans quoted) const {
  SecretRuns runs;
  if (text.empty()) return runs;
  // A short line a log repeats is searched once under the same values.
  internal::CleanTexts::Asked asked;
  if (quoted.empty() && internal::CleanTexts::Known(stamp_, text, asked)) return runs;
  searchTextInline(text, quoted, 1, runs);
  if (runs.size() > 1) normalise(runs);
  if (runs.empty()) asked.Clean(text);
  return runs;
}

void HeldForms::searchText(std::string_view text, QuotedSpans quoted, size_t level, SecretRuns& runs) const {
  searchTextInline(text, quoted, level, runs);
}

void HeldForms::findInside(std::string_view text, size_t from, size_t level, SecretRuns& runs) const {
  for (const InnerText& inner : textsInside(text, [&] { return reachInside(); }, from)) {
    SecretRuns found;
    size_t inside = std::string_view::npos;
    findForms(inner.bytes, found, level + 1 < kMostLevels ? &inside : nullptr);
    if (inside != std::string_view::npos) findInside(inner.bytes, inside, level + 1, found);
    const ReadOutOf outOf{text, inner.places};
    findOtherReadings(inner.bytes, 0, level + 1, found, &outOf);
    addOuterRuns(inner, found, runs);
  }
}

// The readings the stream has no escape for are read at every level, the
// innermost too, as its escapes are: what they read is searched as it
// stands there.
void HeldForms::findOtherReadings(std::string_view text, size_t from, size_t level, SecretRuns& runs,
                                  const internal::ReadOutOf* outOf) const {
  for (const auto& [inner, quotes] : otherReadings(text, from, [&] { return reachInside(); }, outOf)) {
    SecretRuns found;
    size_t inside = std::string_view::npos;
    const bool deeper = level + 1 < kMostLevels;
    const bool scanned = findForms(inner.bytes, found, deeper ? &inside : nullptr);
    if (inside != std::string_view::npos) findInside(inner.bytes, inside, level + 1, found);
    if (deeper) findOtherReadings(inner.bytes, 0, level + 1, found);
    // The rules read what the reading reads, as they read a text's escapes:
    // a value cut short, a short word, a long value, inside it too (its
    // escapes from where the first scan tells, or from its start).
    if (ends_ != nullptr || words_ != nullptr || levels_ != nullptr) {
      normalise(found);
      const SecretRuns forms = found;
      const size_t escapes = !deeper ? std::string_view::npos : scanned ? inside : 0;
      applyRules(inner.bytes, {}, level + 1, escapes, true, forms, found);
    }
    if (quotes) trimEdgeQuotes(inner, found);
    addOuterRuns(inner, found, runs);
  }
}

namespace {

// What the longest form of a value holds for each of its bytes: a form that
// leaves six letters of an escape for each as they stand (the value's own
// "\\u00e9" kept by a row that escapes its backslashes).
constexpr size_t kFormGrowth = 6;

}  // namespace

size_t HeldForms::reachInside() const {
  // A form's bytes are each an escape of the text inside at most, whose
  // letters are each an escape of the text around it at most.
  constexpr size_t kLongestEscape = 12;
  size_t longest = 0;
  if (levels_ != nullptr) {
    for (const auto& m : *levels_) longest = std::max(longest, m->forms.MaxLength());
  }
  if (anchors_ != nullptr) {
    const std::shared_lock lock(anchors_->mutex);
    longest = std::max(longest, kFormGrowth * anchors_->matchers.anchored.longest);
  }
  return kLongestEscape * kLongestEscape * std::max<size_t>(longest, 1);
}


std::string HeldForms::Hide(std::string_view text, QuotedSpans quoted) const {
  std::string out;
  AppendHidden(out, text, quoted);
  return out;
}

void HeldForms::AppendHidden(std::string& out, std::string_view text, QuotedSpans quoted) const {
  size_t at = 0;
  for (const auto& [begin, end] : Find(text, quoted)) {
    out.append(text.substr(at, begin - at));
    out += kHiddenSecret;
    at = end;
  }
  out.append(text.substr(at));
}

}  // namespace tarvix::secrets
