#include "base/secrets/secret_registry.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "base/secrets/held/anchor.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/rules/ends.h"
#include "base/secrets/rules/words.h"
#include "base/secrets/search/search.h"

namespace tarvix::secrets {

using internal::addForms;
using internal::anchorIn;
using internal::spacedAnchorIn;
using internal::kAnchorBytes;
using internal::base64Of;
using internal::isLayout;

namespace {

// Blanks and line breaks do not count: the stream leaves some of them out,
// and a value made of them is layout, no credential.
size_t bytesButLayout(std::string_view secret) {
  const auto layout = std::count_if(secret.begin(), secret.end(), [](char c) { return isLayout(static_cast<unsigned char>(c)); });
  return secret.size() - static_cast<size_t>(layout);
}

// value held by its anchors (anchor.h): its anchor of letters and digits,
// or the three of its spaced anchor; none where it has neither.
std::optional<HeldForms::Matchers::AnchoredValue> anchoredValueOf(std::string_view value) {
  using Anchored = HeldForms::Matchers::Anchored;
  HeldForms::Matchers::AnchoredValue held{value};
  if (const auto at = anchorIn(value)) {
    held.keys[0] = Anchored::KeyOf(value.substr(*at, kAnchorBytes));
    return held;
  }
  const auto window = spacedAnchorIn(value);
  if (!window) return std::nullopt;
  // Its first bytes as the stream reads them (line breaks and the blanks
  // after them left out), with "+" for blanks, with Python's byte for a
  // no-break space, and its letters, digits and "-" read loosely.
  const std::string stream = internal::withoutLayout(value.substr(window->begin, window->end - window->begin));
  std::string encoded = stream;
  std::replace(encoded.begin(), encoded.end(), ' ', '+');
  std::string latin1;
  for (size_t k = 0; k < stream.size(); ++k) {
    latin1 += internal::joinerAt(stream, k) == 2 ? stream[++k] : stream[k];
  }
  std::string letters;
  size_t symbols = 0;
  bool spaced = false;
  for (size_t k = window->begin; k < window->end;) {
    const size_t joiner = internal::joinerAt(value, k);
    const bool space = joiner != 0 && value[k] != '-';
    spaced = spaced || space;
    if (!space) letters += value[k];
    // A run of white space is one symbol, as the loose reading reads it.
    if (symbols < held.quad.size() && (!space || (symbols > 0 && held.quad[symbols - 1] != ' '))) {
      held.quad[symbols++] = space ? ' ' : static_cast<unsigned char>(value[k]);
    }
    k += space ? joiner : 1;
  }
  held.count = 0;
  for (const std::string_view key : {std::string_view(stream), std::string_view(encoded), std::string_view(latin1)}) {
    const Anchored::Key k = Anchored::KeyOf(key.substr(0, kAnchorBytes));
    if (std::find(held.keys.begin(), held.keys.begin() + static_cast<std::ptrdiff_t>(held.count), k) ==
        held.keys.begin() + static_cast<std::ptrdiff_t>(held.count)) {
      held.keys[held.count++] = k;
    }
  }
  held.lastLoose = spaced;
  if (spaced) held.keys[held.count++] = Anchored::KeyOf(std::string_view(letters).substr(0, kAnchorBytes));
  return held;
}

// The automaton of the values of merged and of values.
// The automata merged are let go once their values are taken, before the
// new one is built, so that the process does not hold both.
std::shared_ptr<const HeldForms::Matchers> build(HeldForms::Levels merged, std::span<const std::string_view> values) {
  PatternMatcher::Patterns forms;
  std::vector<std::pair<std::string, bool>> whole;
  for (const auto& m : merged) {
    for (size_t i = 0; i < m->patterns.size(); ++i) forms.AddFrom(m->patterns, i);
    for (size_t i = 0; i < m->whole.values.size(); ++i) whole.emplace_back(m->whole.values[i], m->whole.wraps[i]);
  }
  merged.clear();
  for (const std::string_view value : values) {
    if (value.size() > SecretRegistry::kMaxFormBytes) {
      whole.emplace_back(std::string(value), false);
      std::string base64 = base64Of(value);
      std::string urlSafe = base64;
      std::replace(urlSafe.begin(), urlSafe.end(), '+', '-');
      std::replace(urlSafe.begin(), urlSafe.end(), '/', '_');
      if (urlSafe != base64) whole.emplace_back(std::move(urlSafe), true);
      whole.emplace_back(std::move(base64), true);
    } else {
      std::vector<std::string> standing;
      if (addForms(value, forms, &standing)) whole.emplace_back(std::string(value), false);
      for (std::string& text : standing) whole.emplace_back(std::move(text), false);
    }
  }
  auto matchers = std::make_shared<HeldForms::Matchers>(std::move(forms));
  for (auto& [value, wraps] : whole) matchers->whole.Add(std::move(value), wraps);
  return matchers;
}

// held, made where there is none, or a copy of it where a search may read
// it (a HeldForms holds it besides the registry), to add to: the searches
// read it without a lock. Only Held makes a HeldForms of the registry's,
// under the registry's lock, which refresh holds too.
template <typename T>
void grown(std::shared_ptr<T>& held) {
  if (held == nullptr) {
    held = std::make_shared<T>();
  } else if (held.use_count() > 1) {
    held = std::make_shared<T>(*held);
  }
}

// An automaton is merged with the one before it while that one holds no
// more than this many times its values: the automata then hold more values
// the older they are, by this factor at least, so that few of them hold
// any number of values, and a value is built again once for each of them.
constexpr size_t kMergeFactor = 4;

}  // namespace

void SecretRegistry::Add(std::string_view secret) { AddAll(std::span<const std::string_view>(&secret, 1)); }

void SecretRegistry::AddAll(std::span<const std::string> secrets) {
  std::vector<std::string_view> views(secrets.begin(), secrets.end());
  AddAll(views);
}

void SecretRegistry::AddAll(std::span<const std::string_view> secrets) { add(secrets, Kind::kForms); }

void SecretRegistry::AddMany(std::span<const std::string> secrets) {
  std::vector<std::string_view> views(secrets.begin(), secrets.end());
  add(views, Kind::kAnchored);
}

void SecretRegistry::AddSent(std::span<const std::string_view> secrets) { add(secrets, Kind::kForms, true); }

void SecretRegistry::AddSent(std::span<const std::string> secrets) {
  std::vector<std::string_view> views(secrets.begin(), secrets.end());
  add(views, Kind::kForms, true);
}

void SecretRegistry::AddManySent(std::span<const std::string> secrets) {
  std::vector<std::string_view> views(secrets.begin(), secrets.end());
  add(views, Kind::kAnchored, true);
}

void SecretRegistry::add(std::span<const std::string_view> secrets, Kind kind, bool sent) {
  std::lock_guard lock(mu_);
  // A value held already (the token of every call) changes nothing.
  for (const std::string_view secret : secrets) {
    const size_t bytes = bytesButLayout(secret);
    const bool word = bytes < kMinBytes;
    if ((word && !(sent && bytes >= kMinWordBytes)) || known_.contains(secret)) continue;
    if (!exempt_.empty() && exempt_.contains(std::string(secret))) continue;
    known_.insert(held_.emplace_back(secret));
    kinds_.push_back(word ? Kind::kWord : kind);
  }
}

void SecretRegistry::Exempt(std::string_view value) {
  std::lock_guard lock(mu_);
  exempt_.emplace(value);
  if (!known_.contains(value)) return;
  known_.erase(value);
  // It stays in held_, where the automata held before read it, but is held
  // no more: every automaton is built again without it.
  kinds_[static_cast<size_t>(std::find(held_.begin(), held_.end(), value) - held_.begin())] = Kind::kExempt;
  taken_ = 0;
  counts_.clear();
  levels_.reset();
  anchors_.reset();
  ends_.reset();
  words_.reset();
}

uint64_t SecretRegistry::nextStamp() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void SecretRegistry::refresh() const {
  if (taken_ == held_.size()) return;
  // The values that came since: those with an anchor, of a batch, go to
  // the automaton of anchors, the others into an automaton of their own.
  std::vector<HeldForms::Matchers::AnchoredValue> anchored;
  std::vector<std::string_view> others;
  std::vector<std::string_view> words;
  std::vector<std::string_view> cut;
  for (size_t i = taken_; i < held_.size(); ++i) {
    const std::string_view value = held_[i];
    if (kinds_[i] == Kind::kExempt) continue;
    if (kinds_[i] == Kind::kWord) {
      words.push_back(value);
      continue;
    }
    if (value.size() >= kCutBytes) cut.push_back(value);
    if (kinds_[i] == Kind::kAnchored && value.size() <= kMaxFormBytes) {
      if (auto held = anchoredValueOf(value)) {
        anchored.push_back(*held);
        continue;
      }
    }
    others.push_back(value);
  }
  try {
    if (!words.empty()) {
      grown(words_);
      for (const std::string_view word : words) words_->Add(word);
    }
    if (!cut.empty()) {
      grown(ends_);
      ends_->Add(cut);
    }
    if (!anchored.empty()) {
      if (anchors_ == nullptr) anchors_ = std::make_shared<HeldForms::Anchors>();
      const std::unique_lock lock(anchors_->mutex);
      anchors_->matchers.AddAnchored(anchored);
    }
    if (!others.empty()) {
      HeldForms::Levels levels = levels_ ? *levels_ : HeldForms::Levels();
      // The automata merged below are held here only (unless a search still
      // reads them), so that build can let them go.
      levels_.reset();
      size_t count = others.size();
      HeldForms::Levels merged;
      while (!counts_.empty() && counts_.back() <= kMergeFactor * count) {
        count += counts_.back();
        counts_.pop_back();
        merged.insert(merged.begin(), std::move(levels.back()));
        levels.pop_back();
      }
      levels.push_back(build(std::move(merged), others));
      counts_.push_back(count);
      levels_ = std::make_shared<const HeldForms::Levels>(std::move(levels));
    }
  } catch (...) {
    // Every value is built again at the next search (a search still reading
    // the automaton of anchors, or the values held by their ends or as
    // words, keeps it as it was left).
    taken_ = 0;
    counts_.clear();
    levels_.reset();
    anchors_.reset();
    ends_.reset();
    words_.reset();
    throw;
  }
  taken_ = held_.size();
  stamp_ = nextStamp();
}

HeldForms SecretRegistry::Held() const {
  std::lock_guard lock(mu_);
  refresh();
  return HeldForms(levels_, anchors_, ends_, words_, stamp_);
}

SecretRegistry& HeldSecrets() {
  // Never destroyed: gRPC's threads may still log while the process exits.
  static SecretRegistry* const registry = new SecretRegistry;
  return *registry;
}

}  // namespace tarvix::secrets
