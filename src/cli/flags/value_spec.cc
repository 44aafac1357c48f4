/*
 * Decides whether a flag's value spec is sound, keeps it as JSON in one annotation of the flag,
 * and reads it back or renders it as a line of text. SetValueSpec validates before it stores, so
 * ValueSpecOf decodes without checking the pattern again. The anchor check pairs RE2, which
 * settles the syntax, with a small scanner that splits the top level into pieces and reports no
 * syntax errors itself. Empty fields count as unset: they are neither stored nor shown.
 */
#include "cli/flags/value_spec.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/flags/fatal.h"

namespace tarvix::flags {
namespace {

// Only a bare anchor at the top level gets its own kind. A group is kOther even when it holds
// anchors, so "(^a$)" yields a single kOther.
enum class Part { kBeginText, kEndText, kOther };

// Returns the index after the closing ']', so that '$' or '|' inside a class is not read as an
// anchor or an alternation: in "^[$|]$" it goes from 1 to 5. For an unclosed class the result can
// pass p.size(), so a caller must compare with <.
size_t skipCharClass(std::string_view p, size_t i) {
  ++i;  // '['
  if (i < p.size() && p[i] == '^') ++i;
  if (i < p.size() && p[i] == ']') ++i;  // a leading ']' is literal
  while (i < p.size() && p[i] != ']') {
    if (p[i] == '\\') {
      i += 2;
    } else if (p[i] == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      // The ']' of "[:digit:]" does not close the class around it, so the named class is skipped
      // whole.
      const size_t end = p.find(":]", i + 2);
      i = end == std::string_view::npos ? p.size() : end + 2;
    } else {
      ++i;
    }
  }
  return i + 1;
}

// The index after an escape starting at p[i] == '\\'.
size_t skipEscape(std::string_view p, size_t i) {
  if (i + 1 >= p.size()) return p.size();
  const char c = p[i + 1];
  // Quoted text may hold '|', '(' or '$' as literals; the whole run up to "\E" is one piece.
  if (c == 'Q') {
    const size_t end = p.find("\\E", i + 2);
    return end == std::string_view::npos ? p.size() : end + 2;
  }
  if ((c == 'x' || c == 'p' || c == 'P') && i + 2 < p.size() && p[i + 2] == '{') {
    const size_t end = p.find('}', i + 3);
    return end == std::string_view::npos ? p.size() : end + 1;
  }
  if (c == 'p' || c == 'P') return std::min(p.size(), i + 3);
  // The digits of "\x41" are left to the caller, which reads them as kOther, the same kind as the
  // escape.
  return i + 2;
}

// A counted repetition "{n}", "{n,}" or "{n,m}" at p[i]; its length, or 0.
size_t repetitionLength(std::string_view p, size_t i) {
  size_t j = i + 1;
  const size_t digitsStart = j;
  while (j < p.size() && p[j] >= '0' && p[j] <= '9') ++j;
  // Without a leading number the brace is literal text: "{,3}" gives 0, while "{2,3}" gives 5.
  if (j == digitsStart) return 0;
  if (j < p.size() && p[j] == ',') {
    ++j;
    while (j < p.size() && p[j] >= '0' && p[j] <= '9') ++j;
  }
  if (j < p.size() && p[j] == '}') return j + 1 - i;
  return 0;
}

// The pieces of the pattern's top level, or nullopt when the top level is an
// alternation.
std::optional<std::vector<Part>> topLevelParts(std::string_view p) {
  std::vector<Part> parts;
  int depth = 0;
  size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    Part part = Part::kOther;
    bool atom = true;
    if (c == '\\') {
      if (i + 1 < p.size() && p[i + 1] == 'A') part = Part::kBeginText;
      if (i + 1 < p.size() && p[i + 1] == 'z') part = Part::kEndText;
      i = skipEscape(p, i);
    } else if (c == '[') {
      i = skipCharClass(p, i);
    } else if (c == '(') {
      ++depth;
      ++i;
      atom = false;
    } else if (c == ')') {
      // A top-level group becomes one piece here, once depth is back to 0: "^(a|b)$" gives begin,
      // other, end.
      --depth;
      ++i;
    } else if (c == '|') {
      // A top-level '|' splits the whole pattern: "^a|b$" starts and ends with anchors, yet each
      // branch has only one.
      if (depth == 0) return std::nullopt;
      ++i;
      atom = false;
    } else if (c == '*' || c == '+' || c == '?' || (c == '{' && repetitionLength(p, i) > 0)) {
      // A repeated piece is no longer an anchor.
      i += c == '{' ? repetitionLength(p, i) : 1;
      // The '?' of a lazy repetition such as "a+?" belongs to it.
      if (i < p.size() && p[i] == '?') ++i;
      // Inside a group, parts.back() is the piece before the group: without the depth test,
      // "^(a*)$" would lose its '^'.
      if (depth == 0 && !parts.empty()) parts.back() = Part::kOther;
      atom = false;
    } else {
      if (c == '^') part = Part::kBeginText;
      if (c == '$') part = Part::kEndText;
      ++i;
    }
    if (atom && depth == 0) parts.push_back(part);
  }
  return parts;
}

}  // namespace

bool isAnchored(std::string_view pattern) {
  RE2 re(pattern, RE2::Quiet);
  // The scanner counts on balanced brackets and parentheses, so a pattern that does not compile
  // stops here.
  if (!re.ok()) return false;
  auto parts = topLevelParts(pattern);
  // The size test also keeps front() and back() off the empty list that an empty pattern gives.
  return parts && parts->size() >= 2 && parts->front() == Part::kBeginText && parts->back() == Part::kEndText;
}

std::string codeSpan(std::string_view text) {
  size_t longest = 0;
  size_t run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  // The spaces keep a backquote at either edge of the text from merging with the fence.
  const std::string pad = longest > 0 ? " " : "";
  return fence + pad + std::string(text) + pad + fence;
}

Error ValueSpec::validate() const {
  if (Pattern.empty()) return nullptr;
  RE2 re(Pattern, RE2::Quiet);
  if (!re.ok()) return errors::New(fmt::format("pattern: {}", re.error()));
  // Must come before the matching below: PartialMatch searches anywhere in the text, so an
  // unanchored "[0-9]+" would accept "x1".
  if (!isAnchored(Pattern)) {
    return errors::New(fmt::format("pattern {} does not match the full value: start it with ^ and end it with $",
                                   text::Quote(Pattern)));
  }
  const auto& named = re.NamedCapturingGroups();
  if (!named.empty()) {
    // The map is ordered by name; the lowest group number picks the group that opens first in the
    // pattern.
    auto first = std::min_element(named.begin(), named.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; });
    return errors::New(fmt::format("pattern has the named group {}", text::Quote(first->first)));
  }
  if (!Default.empty() && !RE2::PartialMatch(Default, re)) {
    return errors::New(fmt::format("default {} does not match the pattern", text::Quote(Default)));
  }
  for (const std::string& example : Examples) {
    if (!RE2::PartialMatch(example, re)) {
      return errors::New(fmt::format("example {} does not match the pattern", text::Quote(example)));
    }
  }
  return nullptr;
}

std::string ValueSpec::toJSON() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (!Format.empty()) j["format"] = Format;
  if (!Pattern.empty()) j["pattern"] = Pattern;
  if (!Minimum.empty()) j["minimum"] = Minimum;
  if (!Maximum.empty()) j["maximum"] = Maximum;
  if (!Default.empty()) j["default"] = Default;
  if (!Examples.empty()) j["examples"] = Examples;
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD instead of making dump
  // throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string ValueSpec::Summary() const {
  std::vector<std::string> parts;
  if (!Format.empty()) parts.push_back("format: " + codeSpan(Format));
  if (!Minimum.empty() && !Maximum.empty()) {
    parts.push_back("range: " + codeSpan(Minimum) + " to " + codeSpan(Maximum));
  } else if (!Minimum.empty()) {
    parts.push_back("minimum: " + codeSpan(Minimum));
  } else if (!Maximum.empty()) {
    parts.push_back("maximum: " + codeSpan(Maximum));
  }
  if (!Pattern.empty()) parts.push_back("pattern: " + codeSpan(Pattern));
  if (!Default.empty()) parts.push_back("default: " + codeSpan(Default));
  if (!Examples.empty()) {
    std::vector<std::string> spans;
    for (const std::string& e : Examples) spans.push_back(codeSpan(e));
    parts.push_back("examples: " + text::Join(spans, ", "));
  }
  if (parts.empty()) return "";
  std::string out = text::Join(parts, "; ");
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

void SetValueSpec(command::FlagSet& flags, std::string_view name, const ValueSpec& spec) {
  command::FlagPtr flag = flags.Lookup(name);
  // The code below dereferences flag, so it relies on StopStartup not returning.
  if (!flag) StopStartup(fmt::format("set the value spec of the --{} flag: the flag does not exist", name));
  if (Error err = spec.validate()) {
    StopStartup(fmt::format("set the value spec of the --{} flag: {}", name, err.Message()));
  }
  flag->annotations[kAnnotationValueSpec] = {spec.toJSON()};
}

ValueSpec ValueSpecOf(const command::Flag& flag) {
  ValueSpec spec;
  auto it = flag.annotations.find(kAnnotationValueSpec);
  if (it == flag.annotations.end() || it->second.empty()) return spec;
  // With exceptions off, a parse failure gives a discarded value, which the is_object test turns
  // into an empty spec.
  const nlohmann::json j = nlohmann::json::parse(it->second.front(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return spec;
  auto text = [&](const char* key, std::string& out) {
    auto f = j.find(key);
    // A missing key or a value of another type leaves the field empty.
    if (f != j.end() && f->is_string()) out = f->get<std::string>();
  };
  text("format", spec.Format);
  text("pattern", spec.Pattern);
  text("minimum", spec.Minimum);
  text("maximum", spec.Maximum);
  text("default", spec.Default);
  auto examples = j.find("examples");
  if (examples != j.end() && examples->is_array()) {
    for (const auto& e : *examples) {
      if (e.is_string()) spec.Examples.push_back(e.get<std::string>());
    }
  }
  return spec;
}

}  // namespace tarvix::flags
