// The held secrets in outside text: the input is a held value on its first
// line and the text after it. Where the value stood, in any form, the
// hidden text has the mark: it never holds the value itself nor its hex,
// and the runs found are in order, apart and inside the text. The shape
// rule of trace lines leaves its own display forms as they are. The value
// with every byte escaped is hidden whole wherever a line break, indented or
// not, stands in it, inside an escape too; so is the value in every form an
// echo writes it in (the gate's table of forms), inside a JSON text, and its
// base64 after an escape the text leaves unfinished, and each form inside
// another an echo quotes it in, two levels deep. Held in a batch, or
// beside a value an echo's line break could go on with too, the value is
// found where it is found held alone. Every way of reading a text (most of
// it 64 bytes at a time, told apart 32 or 16 at once, or every byte,
// the groups of its base64 asked for or each read) finds the same.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/held/beside.h"
#include "base/secrets/held/forms.h"
#include "base/secrets/readings/escapes.h"
#include "base/secrets/search/search.h"
#include "base/secrets/secret_registry.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"
#include "testing/fuzz/check.h"

namespace {

using tarvix::secrets::internal::Form;
using tarvix::secrets::internal::Forms;
using tarvix::secrets::internal::Found;

const Form& formNamed(std::string_view name) {
  for (const Form& form : Forms()) {
    if (form.name == name) return form;
  }
  __builtin_trap();
}

bool isLayout(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Every beginning of a percent or a backslash escape the stream reads (the
// gate's table of escapes), its digits twos, or the last of them an "a"
// where it is a hex digit: what a text may leave unfinished just before a
// value's base64, which the base64's first characters then complete.
std::vector<std::string> unfinishedEscapes() {
  using namespace tarvix::secrets::internal;
  std::vector<std::string> out;
  for (const EscapeRule& rule : kEscapeRules) {
    if (rule.kind != kPercent && rule.kind != kBackslash) continue;
    for (size_t n = 1; n < rule.shape.size(); ++n) {
      for (const bool letter : {false, true}) {
        std::string escape(rule.shape.substr(0, n));
        for (char& c : escape) {
          if (baseOf(c) != 0) c = '2';
        }
        if (letter && baseOf(rule.shape[n - 1]) != 16) continue;
        if (letter) escape.back() = 'a';
        if (std::find(out.begin(), out.end(), escape) == out.end()) out.push_back(escape);
      }
    }
  }
  return out;
}

// Whether every run of some lies inside a run of all.
bool covers(const tarvix::secrets::SecretRuns& all, const tarvix::secrets::SecretRuns& some) {
  return std::all_of(some.begin(), some.end(), [&](const auto& run) {
    return std::any_of(all.begin(), all.end(), [&](const auto& r) { return r.first <= run.first && run.second <= r.second; });
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  std::string_view value;
  std::string_view text;
  if (!fuzz::SplitAtFirstLine(fuzz::AsText(data, size), value, text)) return 0;

  const std::string traced = tokensanitizer::SanitizeTraceText(text);
  fuzz::Check(tokensanitizer::SanitizeTraceText(traced) == traced, "a display form changed when met again");

  // The mark itself could spell a value made of its characters.
  if (value.find('*') != std::string_view::npos) return 0;
  tokensanitizer::SecretRegistry registry;
  registry.Add(value);
  // A value too short, blanks and line breaks not counted, is not held.
  if (registry.Find(value).empty()) return 0;
  size_t last = 0;
  bool first = true;
  for (const auto& [begin, end] : registry.Find(text)) {
    fuzz::Check(begin < end && end <= text.size(), "a run outside the text");
    fuzz::Check(first || begin > last, "runs out of order, overlapping or touching");
    last = end;
    first = false;
  }
  // Held in a batch, by an anchor where it has one, the value is found just
  // where it is held alone.
  tokensanitizer::SecretRegistry batch;
  batch.AddMany(std::vector<std::string>{std::string(value)});
  fuzz::Check(batch.Find(text) == registry.Find(text), "a value held in a batch is found elsewhere than alone");
  // Reading most of a text 64 bytes at a time finds what reading every
  // byte finds; the text is repeated to pass a few blocks, and the value's
  // base64 put in the middle.
  // Quotes held alone, as what is left of a value of quotes beside an
  // escape of the text with which no byte it reads is held (one that reads
  // as layout, which the stream leaves out, or one with too many readings
  // to hold each), or as a value that reads as quotes alone: such quotes
  // are found at each place of the run they make with the text's quotes
  // around them, and the whole run is hidden, rightly.
  bool quotesAlone = false;
  {
    secrets::PatternMatcher::Patterns forms;
    secrets::internal::addForms(value, forms);
    for (size_t i = 0; i < forms.size(); ++i) {
      quotesAlone = quotesAlone || forms[i].find_first_not_of('"') == std::string_view::npos;
    }
    const secrets::HeldForms::Matchers matchers(std::move(forms));
    std::string longer(text);
    while (!text.empty() && longer.size() < 200) longer += text;
    longer.insert(longer.size() / 2, formNamed("base64").encode(value));
    using secrets::internal::Groups;
    using secrets::internal::Reading;
    const secrets::SecretRuns everyByte = secrets::internal::SearchOf(
        secrets::internal::ReadingBy(matchers, Reading::kEveryByte, Groups::kRead), longer);
    for (const Reading reading : secrets::internal::kReadings) {
      for (const Groups groups : {Groups::kAsked, Groups::kRead}) {
        fuzz::Check(secrets::internal::SearchOf(secrets::internal::ReadingBy(matchers, reading, groups), longer) ==
                        everyByte,
                    "reading blocks finds other runs than reading every byte");
      }
    }
  }
  const std::string hidden = registry.Hide(text);
  fuzz::Check(hidden.find(value) == std::string::npos, "the hidden text holds the value");
  for (const std::string_view hex : {"hex", "hex in capitals"}) {
    fuzz::Check(hidden.find(formNamed(hex).encode(value)) == std::string::npos, "the hidden text holds the value's hex");
  }

  // Long values would make every input slow: the places of a short one
  // cover every kind of place. Line breaks and blanks at the ends of a
  // value are layout, escaped or not: the stream leaves them out, so the
  // escapes of those stay beside the mark; and the loose reading finds a
  // value whose white space an echo wrote otherwise without what it has at
  // its ends (a no-break space too), which stays beside the mark.
  const auto spaceAtEdges = [](std::string_view bytes) {
    using secrets::internal::looseSpaceAt;
    if (bytes.empty() || looseSpaceAt(bytes, 0) != 0) return !bytes.empty();
    for (size_t k = 1; k <= secrets::internal::kLongestLooseSpace && k <= bytes.size(); ++k) {
      if (looseSpaceAt(bytes, bytes.size() - k) == k) return true;
    }
    return false;
  };
  if (value.size() > 32 || isLayout(value.front()) || isLayout(value.back()) || spaceAtEdges(value) ||
      spaceAtEdges(secrets::internal::streamOf(value))) {
    return 0;
  }
  const std::string escaped = formNamed("percent-encoded, every byte").encode(value);
  for (size_t at = 1; at < escaped.size(); ++at) {
    for (const std::string_view wrap : {"\n", "\r\n\t "}) {
      const std::string broken = escaped.substr(0, at) + std::string(wrap) + escaped.substr(at);
      fuzz::Check(registry.Hide(broken) == tokensanitizer::kHiddenSecret, "an escaped value broken over lines shows");
    }
  }
  // A value that begins or ends with an escape of layout reads without it,
  // and so is found without it: what is found of the value alone ends
  // where bytes that read as nothing begin (an escaped line break wrapped
  // inside a percent escape, "%\\", a line break, "u000A0A", is longer than
  // the tail looked at).
  const std::string_view tail = value.substr(value.size() > 6 ? value.size() - 6 : 0);
  bool bare = value.front() != '%' && value.front() != '\\' && tail.find_first_of("%\\") == std::string_view::npos;
  if (const auto alone = registry.Find(value); !alone.empty()) {
    const size_t begin = alone.front().first;
    const size_t end = alone.back().second;
    if ((begin > 0 && secrets::internal::streamOf(value.substr(0, begin)).empty()) ||
        (end < value.size() && secrets::internal::streamOf(value.substr(end)).empty())) {
      bare = false;
    }
  }
  // Nor where its last bytes read as layout, however many: an escaped line
  // break wrapped inside a percent escape ("%", "\u000A" and "0A"), which
  // a form that writes the value's percent sign otherwise reads apart.
  for (size_t k = 2; bare && k <= value.size() && k <= 24; ++k) {
    if (secrets::internal::streamOf(value.substr(value.size() - k)).empty()) bare = false;
  }
  // A value whose stream holds too few symbols for a form where its white
  // space is read loosely (the escapes of white space of a text inside
  // another too: two bytes about a "\\u00a0" of its own) is found by the
  // loose reading nowhere, as a value too short is held in no form: its
  // rows may show it.
  const auto looseSymbols = [](std::string_view bytes) {
    size_t symbols = 0;
    bool gap = false;
    size_t backslashes = 0;  // in a row before bytes[i]
    for (size_t i = 0; i < bytes.size();) {
      if (const size_t space = secrets::internal::looseSpaceAt(bytes, i, nullptr, backslashes)) {
        gap = true;
        backslashes = 0;
        i += space;
        continue;
      }
      symbols += gap && symbols > 0 ? 2 : 1;
      gap = false;
      backslashes = bytes[i++] == '\\' ? backslashes + 1 : 0;
    }
    return symbols;
  };
  const bool looselyTooShort = looseSymbols(secrets::internal::streamOf(value)) < secrets::internal::kMinForm;
  // Forms that write the value alike are checked once.
  std::vector<std::string> checked;
  for (const Form& form : Forms()) {
    if (looselyTooShort && form.found == Found::kFolded) continue;
    const std::string quoted = form.encode(value);
    if (std::find(checked.begin(), checked.end(), quoted) != checked.end()) continue;
    checked.push_back(quoted);
    const std::string before = "{\"message\":\"bad value \\\"";
    const std::string after = "\\\"\"}";
    const std::string shown = registry.Hide(before + quoted + after);
    // The words around it are hidden only as they would be alone: what is
    // left of a value where an escape of the text takes in its first bytes
    // ("value" of "ab4\\u000Avalue" after "\\u0") is held too.
    const std::string around = registry.Hide(before) + std::string(tokensanitizer::kHiddenSecret) + registry.Hide(after);
    fuzz::Check(shown.find(quoted) == std::string::npos, "the hidden text holds the quoted value");
    if (!bare || quotesAlone) continue;
    fuzz::Check(shown == around, "a quoted value shows");
    // A percent escape of the value's own that holds a line break reads so
    // only where the break's escape is whole.
    if (value.find('%') != std::string_view::npos && value.find_first_of("\r\n") != std::string_view::npos) continue;
    // A form that leaves the value's own escapes as they stand (HTML's
    // references) reads as other text where a line break stands inside one.
    if (form.keepsEscapes && value.find_first_of("%\\") != std::string_view::npos) continue;
    for (size_t at = 1; at < quoted.size(); ++at) {
      // The blanks after a break are its indentation.
      if (isLayout(quoted[at])) continue;
      // A break inside base64's padding leaves the rest of it beside the
      // mark: it tells nothing of the value.
      if (form.found == Found::kDecoded && quoted[at - 1] == '=') continue;
      const std::string broken = quoted.substr(0, at) + "\r\n  " + quoted.substr(at);
      const std::string brokenShown = registry.Hide(before + broken + after);
      // A line break may stand for a blank of the value: where the text
      // read with a blank there holds the value elsewhere too (a value of
      // quotes and a blank shifted by one), that is hidden as well.
      if (brokenShown != around && value.find(' ') != std::string_view::npos &&
          registry.Hide(before + quoted.substr(0, at) + " " + quoted.substr(at) + after) != around) {
        continue;
      }
      // A break after a backslash that ends the line is YAML's fold, which
      // the gate reads as YAML does too, as nothing: where the text so read
      // holds a form of the value that reaches into the text after it (of
      // a value of "92" and quotes written "\x39\x32\x22...", a fold
      // inside an escaped quote leaves "x22": its "2", the escaped quotes
      // after it and the text's own quote are what is left of the value
      // where an escape takes in its "9", which the text written so is
      // hidden from too), the value is hidden on as far as the text so
      // read is, and no less.
      const std::string whole = before + broken + after;
      const size_t backslash = before.size() + at - 1;
      if (const size_t fold = secrets::internal::yamlFoldAt(whole, backslash); brokenShown != around && fold != 0) {
        const std::string read = registry.Hide(whole.substr(0, backslash) + whole.substr(backslash + fold));
        const std::string hiddenAfter = registry.Hide(after);
        const size_t mark = read.rfind(tokensanitizer::kHiddenSecret);
        const std::string tail = mark == std::string::npos ? read : read.substr(mark + tokensanitizer::kHiddenSecret.size());
        if (tail.size() < hiddenAfter.size() && hiddenAfter.ends_with(tail) &&
            brokenShown == registry.Hide(before) + std::string(tokensanitizer::kHiddenSecret) + tail) {
          continue;
        }
      }
      fuzz::Check(brokenShown == around, "a quoted value broken over lines shows");
    }
  }
  // Each form inside another that an echo quotes it in, and inside that one
  // once more (a JSON text inside another): the gate reads the texts inside
  // a text as it reads the text, so neither the value nor its form stands.
  if (bare && !quotesAlone) {
    static constexpr std::string_view kOuter[] = {"JSON", "percent-encoded", "YAML's double-quoted style in ASCII",
                                                  "Python's ascii()", "HTML's references", "Go in ASCII"};
    for (const Form& inner : Forms()) {
      if (inner.found == Found::kFolded || inner.found == Found::kDecoded) continue;
      const std::string quoted = inner.encode(value);
      for (const std::string_view outer : kOuter) {
        const std::string composed = formNamed(outer).encode(quoted);
        for (const std::string& text : {composed, formNamed("JSON").encode(composed)}) {
          const std::string shown = registry.Hide("{\"message\":\"bad value \\\"" + text + "\\\"\"}");
          fuzz::Check(shown.find(value) == std::string::npos && shown.find(quoted) == std::string::npos,
                      "a form inside another shows");
        }
      }
    }
  }
  // Held beside a longer value without its first blank, which the text read
  // with every line break as nothing goes on with to its end where the
  // value is wrapped at that blank, the value is found wrapped at its
  // blanks where it is found so held alone.
  if (const size_t blank = value.find(' '); blank != std::string_view::npos) {
    tokensanitizer::SecretRegistry beside;
    beside.Add(value);
    beside.Add(std::string(value.substr(0, blank)) + std::string(value.substr(blank + 1)) + "~");
    for (const Form& form : Forms()) {
      if (form.found != Found::kFolded) continue;
      const std::string wrapped = form.encode(value);
      fuzz::Check(covers(beside.Find(wrapped), registry.Find(wrapped)), "a wrapped value shows beside another value");
    }
  }
  // An escape the text leaves unfinished, which the first characters of the
  // value's base64 complete, takes those in: the rest is hidden all the
  // same, wherever the value's base64 is found after a finished one.
  for (const std::string_view name : {"base64", "URL-safe base64 without padding"}) {
    const std::string encoded = formNamed(name).encode(value);
    if (registry.Hide("100% " + encoded + " end").find(encoded) != std::string::npos) continue;
    static const std::vector<std::string> unfinished = unfinishedEscapes();
    for (const std::string& escape : unfinished) {
      const std::string shown = registry.Hide("100" + escape + encoded + " end");
      fuzz::Check(shown.find(encoded.substr(1)) == std::string::npos, "base64 after an unfinished escape shows");
    }
  }
  return 0;
}
