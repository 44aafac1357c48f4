/*
 * Turns the text of an output flag into a kind and, where given, a column mask or compiled
 * JSONPath template. Set chooses by prefix: text starting with table or jsonpath goes to that
 * kind's parser, and the rest must equal a known kind. Both parsers return a null pointer for the
 * bare kind and an error for a malformed argument.
 */
#include "cli/output/format/outputformat.h"

#include <algorithm>

#include "base/jsonpath/jsonpath.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/mask/parse.h"

namespace tarvix::cli {

namespace {

const std::vector<std::string>& kinds() {
  static const std::vector<std::string> k = {"yaml", "json", "jsonpath", "table", "text"};
  return k;
}

std::string trimSpace(std::string_view s) { return std::string(text::TrimSpace(s)); }

Result<std::shared_ptr<jsonpath::Template>> parseJSONPathFormat(const std::string& value) {
  if (value == "jsonpath") return std::shared_ptr<jsonpath::Template>();
  // Set has matched the prefix, so the 8 characters of jsonpath can go; spaces before the equals
  // sign go too, while those after it stay in the template.
  std::string rest = trimSpace(std::string_view(value).substr(8));
  if (rest.size() < 2 || rest[0] != '=') return errors::New("invalid jsonpath format: " + value);
  std::string tmpl = rest.substr(1);
  // A template written without braces means the same as one in braces.
  if (!text::HasPrefix(tmpl, "{") && !text::HasSuffix(tmpl, "}")) tmpl = "{" + tmpl + "}";
  auto compiled = jsonpath::Template::Parse("", tmpl);
  if (!compiled.ok()) return errors::Wrap(compiled.error(), "failed to parse jsonpath");
  return std::make_shared<jsonpath::Template>(std::move(compiled).value());
}

}  // namespace

std::string PossibleValues() { return text::Join(kinds(), "|"); }
std::vector<std::string> PossibleValuesSet() { return kinds(); }

std::string FormatFlagUsage(std::string_view possibleValues) {
  return "Output format. Supported values: " + std::string(possibleValues) + ".";
}

Result<std::shared_ptr<mask::Mask>> ParseTableFormat(const std::string& value) {
  if (value == "table") return std::shared_ptr<mask::Mask>();
  // The value must begin with table, as five characters are cut unchecked: tablet leaves t, which
  // is refused below.
  std::string rest = trimSpace(std::string_view(value).substr(5));
  if (rest.size() >= 2 && rest.front() == '(' && rest.back() == ')') {
    std::string inner = rest.substr(1, rest.size() - 2);
    // Blank parentheses give an empty mask, not the null one of plain table.
    if (trimSpace(inner).empty()) return std::make_shared<mask::Mask>();
    auto parsed = mask::Parse(inner);
    if (!parsed.ok()) return parsed.error();
    return std::shared_ptr<mask::Mask>(*parsed);
  }
  return errors::New("invalid query format: " + rest);
}

OutputFormat::OutputFormat() = default;
OutputFormat::~OutputFormat() = default;

std::optional<std::vector<std::string>> OutputFormat::PossibleValuesSet() const { return kinds(); }

Error OutputFormat::Set(std::string_view textValue) {
  std::string value(textValue);
  if (text::HasPrefix(value, "table")) {
    kind_ = "table";
    rawValue_ = value;
    // Dropped before parsing, so a failed parse leaves kind table without an earlier mask.
    mask_.reset();
    auto mask = ParseTableFormat(value);
    if (!mask.ok()) return mask.error();
    mask_ = *mask;
    return Error();
  }
  if (text::HasPrefix(value, "jsonpath")) {
    kind_ = "jsonpath";
    rawValue_ = value;
    jsonPath_.reset();
    auto tmpl = parseJSONPathFormat(value);
    if (!tmpl.ok()) return tmpl.error();
    jsonPath_ = *tmpl;
    return Error();
  }
  // Just yaml, json and text can match here, since the prefixes above take the other two; a
  // mismatch changes no field.
  if (std::find(kinds().begin(), kinds().end(), value) != kinds().end()) {
    kind_ = value;
    rawValue_ = value;
    return Error();
  }
  return errors::New("unknown format: " + value);
}

bool IsCommandFormat(const command::Flag& flag, const std::string& value) {
  if (!flag.value) return false;
  auto values = flag.value->PossibleValuesSet();
  if (!values) return false;
  // Whole strings are compared, so table(id) is no match.
  return std::find(values->begin(), values->end(), value) != values->end();
}

}  // namespace tarvix::cli
