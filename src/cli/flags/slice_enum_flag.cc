/*
 * Stores each choice as a pair of an option number and an index among the names sharing that
 * number, held in two parallel vectors. Set and Replace normalise their texts and pass them to
 * Append, the one place that adds a pair, and the names are looked up again when read.
 */
#include "cli/flags/slice_enum_flag.h"

#include "base/text/strings.h"

namespace tarvix::flags {

std::vector<std::string> SliceEnumFlag::GetSlice() const {
  std::vector<std::string> names;
  names.reserve(numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i) {
    auto it = options.find(numbers[i]);
    if (it != options.end() && subIndices[i] < it->second.size()) {
      names.push_back(it->second[subIndices[i]].Value);
    } else {
      // An unmatched pair gives an empty name, so positions still line up with Numbers().
      names.emplace_back();
    }
  }
  return names;
}

std::string SliceEnumFlag::String() const { return text::Join(GetSlice(), ","); }

Error SliceEnumFlag::Append(std::string_view text) {
  auto match = enuminternal::find(options, text);
  if (!match) return enuminternal::unexpected(options, text);
  // Both vectors grow together, after the lookup succeeded; GetSlice indexes them with the same i.
  numbers.push_back(match->number);
  subIndices.push_back(match->subIndex);
  return nullptr;
}

Error SliceEnumFlag::Set(std::string_view text) {
  for (const std::string& piece : text::Split(text, ",")) {
    if (Error err = Append(enuminternal::formatString(piece))) return err;
  }
  return nullptr;
}

Error SliceEnumFlag::Replace(const std::vector<std::string>& texts) {
  // Cleared before any text is checked, so a failure does not bring the earlier choices back.
  numbers.clear();
  subIndices.clear();
  for (const std::string& t : texts) {
    if (Error err = Append(enuminternal::formatString(t))) return err;
  }
  return nullptr;
}

std::optional<std::vector<std::string>> SliceEnumFlag::PossibleValuesSet() const {
  return enuminternal::getPossibleValues(options);
}

std::string SliceEnumFlag::PossibleValues() const {
  return text::Join(enuminternal::getPossibleValues(options), "|");
}

SliceEnumFlag NewSliceEnumFlag(const std::vector<EnumValue>& values) { return SliceEnumFlag(values); }

}  // namespace tarvix::flags
