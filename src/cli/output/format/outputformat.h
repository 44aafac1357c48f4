// The value behind --format: an output kind and, for tables and JSONPath,
// what the printer needs besides (the column mask, the compiled template).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command/flags.h"

namespace tarvix::jsonpath {
class Template;
}
namespace tarvix::mask {
struct Mask;
}

namespace tarvix::cli {

// "yaml|json|jsonpath|table|text"
std::string PossibleValues();
// The five kinds in order, a new list on every call.
std::vector<std::string> PossibleValuesSet();

// The usage text of --format offering these values ("yaml|json").
std::string FormatFlagUsage(std::string_view possibleValues);

// "table" gives no mask; "table(a,b.c)" the mask of its columns.
Result<std::shared_ptr<mask::Mask>> ParseTableFormat(const std::string& text);

class OutputFormat : public command::FlagValue {
 public:
  OutputFormat();
  ~OutputFormat() override;

  std::string String() const override { return rawValue_; }
  Error Set(std::string_view text) override;
  std::string Type() const override { return "string"; }
  std::optional<std::vector<std::string>> PossibleValuesSet() const override;

  const std::string& Kind() const { return kind_; }
  // Absent after plain "table" / plain "jsonpath".
  const std::shared_ptr<mask::Mask>& Mask() const { return mask_; }
  const std::shared_ptr<jsonpath::Template>& JSONPath() const { return jsonPath_; }

 private:
  std::string kind_ = "yaml";
  std::shared_ptr<mask::Mask> mask_;
  std::shared_ptr<jsonpath::Template> jsonPath_;
  std::string rawValue_ = "yaml";
};

// True when the flag's value offers a list of possible values and text is
// exactly one of them.
bool IsCommandFormat(const command::Flag& flag, const std::string& text);

}  // namespace tarvix::cli
