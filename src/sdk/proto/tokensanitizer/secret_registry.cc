#include "sdk/proto/tokensanitizer/secret_registry.h"

#include <algorithm>
#include <array>
#include <optional>

#include "sdk/proto/tokensanitizer/pattern_matcher.h"

namespace tarvix::tokensanitizer {

// Two streams of symbols are read from a text, both without its line
// breaks and the blanks and tabs that indent the line after one (where an
// echo wraps a long token, and where the error report indents the lines of
// a server's message):
// - the exact one, where "%XX" is the byte XX (also with line breaks and
//   their indentation inside the escape) and every other byte is itself: a
//   held value, its percent-encodings and its base64 forms are found there;
// - the folded one, every byte in lower case: the hex forms, in any case.
struct HeldForms::Matchers {
  Matchers(std::vector<std::string> exactForms, std::vector<std::string> foldedForms);

  PatternMatcher exact;
  PatternMatcher folded;
  // The values longer than SecretRegistry::kMaxFormBytes, found as they
  // stand only (see there).
  std::vector<std::string> whole;
  // The bytes that leave both streams where they start and are never left
  // out: most of a text, passed over while no form has begun.
  std::array<bool, 256> passed{};
};

namespace {

bool isLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Whether the streams leave out c, the next byte read forwards; indent
// keeps whether the bytes left out before it end in a line break.
bool leavesOut(unsigned char c, bool& indent) {
  indent = isLineBreak(c) || (indent && isBlank(c));
  return indent;
}

// Whether the streams leave out text[i], found reading backwards.
bool leftOut(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (isLineBreak(c)) return true;
  if (!isBlank(c)) return false;
  while (i > 0 && isBlank(static_cast<unsigned char>(text[i - 1]))) --i;
  return i > 0 && isLineBreak(static_cast<unsigned char>(text[i - 1]));
}

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where the streams' next byte from text[i] on stands, past the line breaks,
// and the blanks and tabs that indent the line after one, at i.
size_t pastBreaks(std::string_view text, size_t i) {
  bool indent = false;
  while (i < text.size() && leavesOut(static_cast<unsigned char>(text[i]), indent)) ++i;
  return i;
}

// Where the last byte before end that the streams do not leave out stands;
// end when there is none.
size_t beforeBreaks(std::string_view text, size_t end) {
  size_t at = end;
  while (at > 0 && leftOut(text, at - 1)) --at;
  return at == 0 ? end : at - 1;
}

bool isHexAt(std::string_view text, size_t i) {
  return i < text.size() && hexValue(static_cast<unsigned char>(text[i])) >= 0;
}

// The places of an escape's "%" and its two hex digits. An echo that wraps
// a long escaped token may break the line inside an escape too, so line
// breaks and the indentation after them may stand between the three.
struct Escape {
  size_t percent;
  size_t high;
  size_t low;
  size_t end() const { return low + 1; }
};

// The escape that begins at text[i], when the exact stream reads one there.
// A "%" is never a hex digit of an escape, so this holds wherever i starts
// a symbol.
std::optional<Escape> escapeAt(std::string_view text, size_t i) {
  if (i >= text.size() || text[i] != '%') return std::nullopt;
  const size_t high = pastBreaks(text, i + 1);
  if (!isHexAt(text, high)) return std::nullopt;
  const size_t low = pastBreaks(text, high + 1);
  if (!isHexAt(text, low)) return std::nullopt;
  return Escape{i, high, low};
}

// The escape whose last hex digit is the last byte before end that the
// streams do not leave out, read backwards: the same escapes as escapeAt.
std::optional<Escape> escapeEndingBefore(std::string_view text, size_t end) {
  const size_t low = beforeBreaks(text, end);
  if (low == end || !isHexAt(text, low)) return std::nullopt;
  const size_t high = beforeBreaks(text, low);
  if (high == low || !isHexAt(text, high)) return std::nullopt;
  const size_t percent = beforeBreaks(text, high);
  if (percent == high || text[percent] != '%') return std::nullopt;
  return Escape{percent, high, low};
}

unsigned char escapedByte(std::string_view text, const Escape& escape) {
  return static_cast<unsigned char>(hexValue(static_cast<unsigned char>(text[escape.high])) * 16 +
                                    hexValue(static_cast<unsigned char>(text[escape.low])));
}

// text as the exact stream reads it.
std::string exactSymbols(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool indent = false;
  for (size_t i = 0; i < text.size();) {
    if (leavesOut(static_cast<unsigned char>(text[i]), indent)) {
      ++i;
    } else if (const auto escape = escapeAt(text, i)) {
      out += static_cast<char>(escapedByte(text, *escape));
      i = escape->end();
    } else {
      out += text[i++];
    }
  }
  return out;
}

const std::array<unsigned char, 256>& lowerCase() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
  }();
  return table;
}

std::string hexOf(std::string_view bytes, bool spaced) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (spaced && !out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

// The standard base64 of bytes, without padding.
std::string base64Of(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  uint32_t bits = 0;
  int count = 0;
  for (const char c : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3f];
    }
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

std::string urlSafe(std::string text) {
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  return text;
}

// The forms a held value is found in, as the streams read them.
void addForms(std::string_view value, std::vector<std::string>& exact, std::vector<std::string>& folded) {
  // The value as it stands (a "%XX" in it reads as a byte there too), and
  // as its percent-encodings read: the value itself, whichever bytes the
  // encoder escaped; forms encode a blank as "+".
  exact.push_back(exactSymbols(value));
  // Where the text before the value ends in "%" or "%" and a hex digit,
  // the exact stream reads the value's first hex digits into that escape;
  // where the value ends in "%" or "%" and a hex digit, its last ones into
  // an escape the text after it completes; after a line break it leaves out
  // the blanks the value begins with. It is found from where such an escape
  // or blanks end, or to where the escape begins.
  // An escape may hold line breaks and their indentation, so the digits and
  // the "%" meant are the value's first and last bytes the stream does not
  // leave out: after a line break in the text before, the blanks it begins
  // with are indentation too.
  const auto hex = [&](size_t i) { return i < value.size() && hexValue(static_cast<unsigned char>(value[i])) >= 0; };
  size_t blanks = 0;
  while (blanks < value.size() && isBlank(static_cast<unsigned char>(value[blanks]))) ++blanks;
  std::vector<size_t> starts = {0};
  for (const size_t from : {size_t{0}, blanks}) {
    const size_t first = pastBreaks(value, from);
    const size_t second = pastBreaks(value, first + 1);
    if (hex(first)) starts.push_back(first + 1);
    if (hex(first) && hex(second)) starts.push_back(second + 1);
  }
  if (blanks > 0 && blanks < value.size()) starts.push_back(blanks);
  std::vector<size_t> trims = {0};
  const size_t last = beforeBreaks(value, value.size());
  if (last < value.size()) {
    if (value[last] == '%') trims.push_back(value.size() - last);
    const size_t percent = beforeBreaks(value, last);
    if (hex(last) && percent < last && value[percent] == '%') trims.push_back(value.size() - percent);
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  for (const size_t start : starts) {
    for (const size_t trim : trims) {
      if (start + trim > 0 && start + trim < value.size()) {
        exact.push_back(exactSymbols(value.substr(start, value.size() - start - trim)));
      }
    }
  }
  exact.emplace_back(value);
  if (value.find(' ') != std::string_view::npos) {
    std::string plus(value);
    std::replace(plus.begin(), plus.end(), ' ', '+');
    exact.push_back(std::move(plus));
  }
  // Base64 alone, with and without padding, and inside a longer encoded
  // text: with `shift` bytes of that text before the value in its group of
  // three, the characters from the first whose six bits are all the
  // value's to the last such.
  std::vector<std::string> base64;
  std::string alone = base64Of(value);
  base64.push_back(alone);
  alone.append((3 - value.size() % 3) % 3, '=');
  base64.push_back(std::move(alone));
  for (size_t shift = 0; shift < 3; ++shift) {
    const std::string encoded = base64Of(std::string(shift, '\0') + std::string(value));
    const size_t first = (8 * shift + 5) / 6;
    const size_t last = (8 * (shift + value.size())) / 6;
    base64.push_back(encoded.substr(first, last - first));
  }
  for (std::string& form : base64) {
    exact.push_back(urlSafe(form));
    exact.push_back(std::move(form));
  }
  folded.push_back(hexOf(value, false));
  folded.push_back(hexOf(value, true));
}

// Adds [begin, end) to runs, whose ends come in order, merging it with the
// runs it overlaps or touches.
void addRun(SecretRuns& runs, size_t begin, size_t end) {
  while (!runs.empty() && begin <= runs.back().second) {
    begin = std::min(begin, runs.back().first);
    end = std::max(end, runs.back().second);
    runs.pop_back();
  }
  runs.emplace_back(begin, end);
}

// Where the last `symbols` symbols of the exact stream before end start.
size_t exactStart(std::string_view text, size_t end, size_t symbols) {
  size_t at = end;
  while (symbols > 0) {
    if (leftOut(text, at - 1)) {
      --at;
      continue;
    }
    const auto escape = escapeEndingBefore(text, at);
    at = escape ? escape->percent : at - 1;
    --symbols;
  }
  return at;
}

// The same for the folded stream.
size_t foldedStart(std::string_view text, size_t end, size_t symbols) {
  size_t at = end;
  while (symbols > 0) {
    if (!leftOut(text, --at)) --symbols;
  }
  return at;
}

}  // namespace

HeldForms::Matchers::Matchers(std::vector<std::string> exactForms, std::vector<std::string> foldedForms)
    : exact(std::move(exactForms)), folded(std::move(foldedForms)) {
  const auto& lower = lowerCase();
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    passed[b] = exact.Next(PatternMatcher::kStart, b) == PatternMatcher::kStart &&
                folded.Next(PatternMatcher::kStart, lower[b]) == PatternMatcher::kStart && b != '%' &&
                !isLineBreak(b) && !isBlank(b);
  }
}

namespace {

// Adds to runs (in order) where each of values stands in text, merging what
// overlaps or touches.
void addWhole(SecretRuns& runs, std::string_view text, const std::vector<std::string>& values) {
  SecretRuns found;
  for (const std::string& value : values) {
    for (size_t at = text.find(value); at != std::string_view::npos; at = text.find(value, at + 1)) {
      found.emplace_back(at, at + value.size());
    }
  }
  if (found.empty()) return;
  found.insert(found.end(), runs.begin(), runs.end());
  std::sort(found.begin(), found.end());
  runs.clear();
  for (const auto& [begin, end] : found) {
    if (!runs.empty() && begin <= runs.back().second) {
      runs.back().second = std::max(runs.back().second, end);
    } else {
      runs.emplace_back(begin, end);
    }
  }
}

}  // namespace

SecretRuns HeldForms::Find(std::string_view text) const {
  SecretRuns runs;
  if (!matchers_) return runs;
  findForms(text, runs);
  if (!matchers_->whole.empty()) addWhole(runs, text, matchers_->whole);
  return runs;
}

void HeldForms::findForms(std::string_view text, SecretRuns& runs) const {
  const PatternMatcher& exact = matchers_->exact;
  const PatternMatcher& folded = matchers_->folded;
  const auto& lower = lowerCase();
  PatternMatcher::State e = PatternMatcher::kStart;
  PatternMatcher::State f = PatternMatcher::kStart;
  bool indent = false;
  // The folded stream reads byte i; the exact one reads symbol, which ends
  // before next.
  auto readFolded = [&](size_t i) {
    f = folded.Next(f, lower[static_cast<unsigned char>(text[i])]);
    if (const uint32_t length = folded.Longest(f)) addRun(runs, foldedStart(text, i + 1, length), i + 1);
  };
  auto readExact = [&](unsigned char symbol, size_t next) {
    e = exact.Next(e, symbol);
    if (const uint32_t length = exact.Longest(e)) addRun(runs, exactStart(text, next, length), next);
  };
  const auto& passed = matchers_->passed;
  for (size_t i = 0; i < text.size();) {
    if (e == PatternMatcher::kStart && f == PatternMatcher::kStart) {
      const size_t from = i;
      while (i < text.size() && passed[static_cast<unsigned char>(text[i])]) ++i;
      if (i == text.size()) break;
      if (i != from) indent = false;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (leavesOut(c, indent)) {
      ++i;
    } else if (const auto escape = c == '%' ? escapeAt(text, i) : std::nullopt) {
      for (const size_t j : {escape->percent, escape->high, escape->low}) readFolded(j);
      readExact(escapedByte(text, *escape), escape->end());
      i = escape->end();
    } else {
      readFolded(i);
      readExact(c, i + 1);
      ++i;
    }
  }
}

std::string HeldForms::Hide(std::string_view text) const {
  std::string out;
  AppendHidden(out, text);
  return out;
}

void HeldForms::AppendHidden(std::string& out, std::string_view text) const {
  size_t at = 0;
  for (const auto& [begin, end] : Find(text)) {
    out.append(text.substr(at, begin - at));
    out += kHiddenSecret;
    at = end;
  }
  out.append(text.substr(at));
}

namespace {

// Blanks and line breaks do not count: the streams leave some of them out,
// and a value made of them is layout, no credential.
bool longEnough(std::string_view secret) {
  const auto layout = std::count_if(secret.begin(), secret.end(), [](char c) {
    return isBlank(static_cast<unsigned char>(c)) || isLineBreak(static_cast<unsigned char>(c));
  });
  return secret.size() - static_cast<size_t>(layout) >= SecretRegistry::kMinBytes;
}

}  // namespace

void SecretRegistry::Add(std::string_view secret) { AddAll(std::span<const std::string_view>(&secret, 1)); }

void SecretRegistry::AddAll(std::span<const std::string> secrets) {
  std::vector<std::string_view> views(secrets.begin(), secrets.end());
  AddAll(views);
}

void SecretRegistry::AddAllAsTheyStand(std::span<const std::string> secrets) {
  std::lock_guard lock(mu_);
  bool grown = false;
  for (const std::string& value : secrets) {
    if (!longEnough(value) || known_.contains(value) || exempt_.contains(value)) continue;
    known_.insert(value);
    held_.push_back(value);
    asTheyStand_.insert(value);
    grown = true;
  }
  if (grown) rebuild();
}

void SecretRegistry::AddAll(std::span<const std::string_view> secrets) {
  std::lock_guard lock(mu_);
  // A value held already (the token of every call) changes nothing: the
  // automaton is built again only for a batch that brings a new one.
  bool grown = false;
  for (const std::string_view secret : secrets) {
    const std::string value(secret);
    if (!longEnough(secret) || known_.contains(value) || exempt_.contains(value)) continue;
    known_.insert(value);
    held_.push_back(value);
    grown = true;
  }
  if (grown) rebuild();
}

void SecretRegistry::Exempt(std::string_view value) {
  std::lock_guard lock(mu_);
  exempt_.emplace(value);
  if (known_.erase(std::string(value)) == 0) return;
  held_.erase(std::find(held_.begin(), held_.end(), value));
  rebuild();
}

void SecretRegistry::rebuild() {
  if (held_.empty()) {
    matchers_.reset();
    return;
  }
  std::vector<std::string> exact;
  std::vector<std::string> folded;
  std::vector<std::string> whole;
  for (const std::string& value : held_) {
    if (value.size() > kMaxFormBytes || asTheyStand_.contains(value)) {
      whole.push_back(value);
    } else {
      addForms(value, exact, folded);
    }
  }
  auto matchers = std::make_shared<HeldForms::Matchers>(std::move(exact), std::move(folded));
  matchers->whole = std::move(whole);
  matchers_ = std::move(matchers);
}

HeldForms SecretRegistry::Held() const {
  std::lock_guard lock(mu_);
  return HeldForms(matchers_);
}

SecretRegistry& HeldSecrets() {
  // Never destroyed: gRPC's threads may still log while the process exits.
  static SecretRegistry* const registry = new SecretRegistry;
  return *registry;
}

}  // namespace tarvix::tokensanitizer
