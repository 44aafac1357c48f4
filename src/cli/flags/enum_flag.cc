/*
 * Translates between enum names and numbers for flags with a closed set of values. The names are
 * grouped by number in an ordered map, which also fixes their order in listings and error
 * messages. A choice is kept as a number and a position among that number's names, so an alias is
 * shown as it was chosen.
 */
#include "cli/flags/enum_flag.h"

#include "base/text/strings.h"

namespace tarvix::flags {

namespace enuminternal {

optionsMap buildOptions(const std::vector<EnumValue>& values) {
  optionsMap options;
  // With fast and then quick given for number 1, quick ends up at position 1 of that number's
  // list.
  for (const EnumValue& v : values) options[v.Index].push_back(enumValue{v.Value, v.DeprecationMessage});
  return options;
}

std::vector<std::string> getPossibleValues(const optionsMap& options) {
  std::vector<std::string> names;
  for (const auto& [number, values] : options) {
    for (const enumValue& v : values) names.push_back(v.Value);
  }
  return names;
}

std::string formatString(std::string_view text) { return text::ToLower(text::TrimSpace(text)); }

// Compares exactly, so a caller that accepts other spellings passes the name through formatString
// first. Stored names must be lower-case and trimmed for Set to reach them.
std::optional<Match> find(const optionsMap& options, std::string_view name) {
  for (const auto& [number, values] : options) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i].Value == name) return Match{number, i};
    }
  }
  return std::nullopt;
}

Error unexpected(const optionsMap& options, std::string_view value) {
  return Error(std::make_shared<UnexpectedFlagValueError>(std::string(value),
                                                          text::Join(getPossibleValues(options), "|")));
}

}  // namespace enuminternal

const enumValue* EnumFlag::chosen() const {
  auto it = options.find(number);
  // Number 0 may have no name, so a fresh flag can be without a choice; its text and deprecation
  // message are then empty.
  if (it == options.end() || subIndex >= it->second.size()) return nullptr;
  return &it->second[subIndex];
}

std::string EnumFlag::String() const {
  const enumValue* v = chosen();
  return v ? v->Value : std::string();
}

Error EnumFlag::Set(std::string_view text) {
  auto match = enuminternal::find(options, enuminternal::formatString(text));
  // The error quotes the text as typed, before trimming, and the earlier choice stays.
  if (!match) return enuminternal::unexpected(options, text);
  number = match->number;
  subIndex = match->subIndex;
  return nullptr;
}

std::optional<std::vector<std::string>> EnumFlag::PossibleValuesSet() const {
  return enuminternal::getPossibleValues(options);
}

std::string EnumFlag::PossibleValues() const { return text::Join(enuminternal::getPossibleValues(options), "|"); }

std::string EnumFlag::DeprecationMessage() const {
  const enumValue* v = chosen();
  return v ? v->DeprecationMessage : std::string();
}

EnumFlag NewEnumFlag(const std::vector<EnumValue>& values) { return EnumFlag(values); }

}  // namespace tarvix::flags
