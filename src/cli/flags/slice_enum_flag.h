// A list of choices from a closed set of names; a repeated flag accumulates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flags/enum_flag.h"

namespace tarvix::flags {

class SliceEnumFlag : public command::FlagValue {
 public:
  explicit SliceEnumFlag(const std::vector<EnumValue>& values) : options(enuminternal::buildOptions(values)) {}

  // The chosen names joined by ",".
  std::string String() const override;
  // Comma-separated names, each in any letter case with surrounding white
  // space, added to the earlier choices. The first bad piece stops the call;
  // the pieces before it stay added.
  Error Set(std::string_view text) override;
  std::string Type() const override { return "enumSlice"; }
  std::optional<std::vector<std::string>> PossibleValuesSet() const override;

  // Adds one choice by its exact name.
  Error Append(std::string_view text);
  // Empties the choices, then adds each normalised name until one fails.
  Error Replace(const std::vector<std::string>& texts);
  std::vector<std::string> GetSlice() const;
  const std::vector<int32_t>& Numbers() const { return numbers; }
  std::string PossibleValues() const;

 private:
  std::vector<int32_t> numbers;
  std::vector<size_t> subIndices;
  optionsMap options;
};

SliceEnumFlag NewSliceEnumFlag(const std::vector<EnumValue>& values);

}  // namespace tarvix::flags
