// Flags whose values come from a closed set of names, each standing for an
// enum number of the API schema. Several names may stand for one number
// (aliases) and each name may carry a deprecation message.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "cli/command/flags.h"

namespace tarvix::flags {

struct EnumValue {
  int32_t Index = 0;
  std::string Value;
  std::string DeprecationMessage;  // empty: not deprecated
};

struct enumValue {
  std::string Value;
  std::string DeprecationMessage;
};

// Names of each number, in the order the constructor received them.
using optionsMap = std::map<int32_t, std::vector<enumValue>>;

// "unexpected flag value "x". Possible values: a|b|c"
class UnexpectedFlagValueError : public command::ValueError {
 public:
  UnexpectedFlagValueError(std::string value, std::string possibleValues)
      : command::ValueError("unexpected flag value ", value, true, ". Possible values: " + possibleValues),
        Value(std::move(value)),
        possibleValues(std::move(possibleValues)) {}

  std::string Value;
  std::string possibleValues;
};

namespace enuminternal {
optionsMap buildOptions(const std::vector<EnumValue>& values);
// Numbers ascending; each number's names in stored order.
std::vector<std::string> getPossibleValues(const optionsMap& options);
// Trimmed of white space at both ends, then lower-cased.
std::string formatString(std::string_view text);
struct Match {
  int32_t number;
  size_t subIndex;
};
std::optional<Match> find(const optionsMap& options, std::string_view name);
Error unexpected(const optionsMap& options, std::string_view value);
}  // namespace enuminternal

// One choice; starts at number 0 and its first name.
class EnumFlag : public command::FlagValue {
 public:
  explicit EnumFlag(const std::vector<EnumValue>& values) : options(enuminternal::buildOptions(values)) {}

  std::string String() const override;
  // Accepts a name in any letter case with surrounding white space.
  Error Set(std::string_view text) override;
  std::string Type() const override { return "enum"; }
  std::optional<std::vector<std::string>> PossibleValuesSet() const override;

  std::string PossibleValues() const;
  int32_t Number() const { return number; }
  // The message of the chosen name; empty when none.
  std::string DeprecationMessage() const;

 private:
  const enumValue* chosen() const;

  int32_t number = 0;
  size_t subIndex = 0;
  optionsMap options;
};

EnumFlag NewEnumFlag(const std::vector<EnumValue>& values);

}  // namespace tarvix::flags
