/*
 * Turns a flag's value-spec annotation into a ValueSpec and renders it as one line of help.
 * ValueSpecOf parses the annotation as JSON and copies the string members it knows; Summary joins
 * the filled fields in a fixed order and quotes each value through CodeSpan. Neither step reports
 * an error: an annotation that does not decode gives an empty spec, and an empty spec gives an
 * empty line.
 */
#include "cli/usage/value_spec.h"

#include <nlohmann/json.hpp>

#include "cli/usage/annotations.h"

namespace tarvix::usage {

std::string CodeSpan(const std::string& text) {
  size_t longest = 0, run = 0;
  for (char c : text) {
    // Another character resets the run, so a``b`c has a longest run of 2 and gets a fence of
    // three.
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  std::string fence(longest + 1, '`');
  // The blanks keep a backquote at either end of text from merging with the fence.
  if (text.find('`') != std::string::npos) return fence + " " + text + " " + fence;
  return fence + text + fence;
}

std::string ValueSpec::Summary() const {
  std::vector<std::string> parts;
  if (!Format.empty()) parts.push_back("format: " + CodeSpan(Format));
  if (!Minimum.empty() && !Maximum.empty()) {
    parts.push_back("range: " + CodeSpan(Minimum) + " to " + CodeSpan(Maximum));
  } else if (!Minimum.empty()) {
    parts.push_back("minimum: " + CodeSpan(Minimum));
  } else if (!Maximum.empty()) {
    parts.push_back("maximum: " + CodeSpan(Maximum));
  }
  if (!Pattern.empty()) parts.push_back("pattern: " + CodeSpan(Pattern));
  if (!Default.empty()) parts.push_back("default: " + CodeSpan(Default));
  if (!Examples.empty()) {
    std::string examples;
    for (const std::string& e : Examples) examples += (examples.empty() ? "" : ", ") + CodeSpan(e);
    parts.push_back("examples: " + examples);
  }
  if (parts.empty()) return std::string();
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  // parts is not empty here, so out[0] exists. The inner cast is needed because toupper is
  // undefined for a negative char.
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

ValueSpec ValueSpecOf(const command::Flag& flag) {
  ValueSpec spec;
  const std::vector<std::string>* values = FlagAnnotation(flag, kValueSpec);
  if (values == nullptr || values->empty() || values->front().empty()) return spec;
  // The last argument turns exceptions off: malformed JSON gives a discarded value, which
  // is_object() then rejects.
  nlohmann::json doc = nlohmann::json::parse(values->front(), nullptr, false);
  if (!doc.is_object()) return spec;
  auto text = [&](const char* key, std::string& into) {
    auto v = doc.find(key);
    // A member of another type, such as a bare number for "minimum", is skipped and leaves its
    // field empty.
    if (v != doc.end() && v->is_string()) into = v->get<std::string>();
  };
  text("format", spec.Format);
  text("pattern", spec.Pattern);
  text("minimum", spec.Minimum);
  text("maximum", spec.Maximum);
  text("default", spec.Default);
  auto examples = doc.find("examples");
  if (examples != doc.end() && examples->is_array()) {
    for (const auto& e : *examples) {
      if (e.is_string()) spec.Examples.push_back(e.get<std::string>());
    }
  }
  return spec;
}

}  // namespace tarvix::usage
