// The help model of one flag and its printer, shared by every help form:
// which pieces of a flag line appear is decided by the print options.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command/command.h"
#include "cli/usage/json_sample.h"
#include "cli/usage/text_functions.h"
#include "cli/usage/value_spec.h"

namespace tarvix::usage {

class WrapMemo;

inline constexpr const char* kTagDeprecated = "[deprecated]";
inline constexpr const char* kTagRequired = "[required]";

// One entry of a command's "flag_aliases" annotation.
struct FlagAlias {
  std::string Alias;
  std::string Flag;
  bool HideOriginal = false;  // show the alias instead of the flag's own name
  bool Hidden = false;        // do not show this alias
};

// The command's flag aliases; none when the annotation is absent, "null" or
// unreadable.
std::vector<FlagAlias> FlagAliasesOf(const command::Command& cmd);

struct ShownName {
  std::string name;
  std::vector<std::string> aliases;
};
// The name a flag is shown under (its own, or its first alias when an alias
// hides it) and its other visible names, sorted.
ShownName ShownFlagName(const command::Flag& flag, const std::vector<FlagAlias>& aliases);

struct IdentOptions {
  std::string Flag;        // before the flag names
  std::string Usage;       // padding before the usage column
  bool WithShort = false;  // four blanks stand in for a missing shorthand
};

struct PrintOptions {
  IdentOptions Idents;
  MarshalOptions JSONOptions;
  bool WithTypeDefValue = false;
  bool WithType = false;
  bool WithTags = false;
  bool WithUsage = false;
  bool WithMutuallyExclusive = false;
  bool WithStructure = false;
  bool NewLineUsage = false;
  int TextWrap = 0;  // 0: no wrapping
  WrapMemo* Wraps = nullptr;  // lines broken before, shared by the flags of one page
  const usage::TextFunctions* TextFunctions = nullptr;  // none: plain
  // The usage and the value summary go into Markdown: those of a flag made
  // from the schema (FromSchema), plain text, are escaped (EscapeMarkdown);
  // the CLI writes its own flags' texts in Markdown.
  bool EscapeUsage = false;
};

struct FlagUsageLine {
  std::string Name;  // shown name, without dashes
  std::string Short;
  std::vector<std::string> Aliases;
  std::string TypeDefaultValue;  // "<value>"; empty for booleans
  std::string Type;              // the label in parentheses
  std::string ValueType;         // the type name the flag's value reports
  std::vector<std::string> EnumValues;
  std::vector<Tag> Tags;
  std::string Usage;
  // The structure of a JSON-valued flag: as text, or as the tree its value
  // carries (JSONStructuredValue), which is printed from without a text.
  std::string JSONSchema;
  std::shared_ptr<const Entry> JSONStructure;
  // The flags it excludes: the texts of the flag's annotation, which outlives
  // the line (a line is made from a flag of the command it shows).
  std::vector<std::string_view> MutuallyExclusive;
  usage::ValueSpec ValueSpec;
  bool FromSchema = false;  // a flag made from the API schema (a proto flag)

  bool HasTag(const Tag& tag) const;
  // The flag as the options say, without a final line break.
  std::string PrintWithIdent(const PrintOptions& opts) const;
  // The same appended to out.
  void AppendWithIdent(std::string& out, const PrintOptions& opts) const;
  // The width of the flag column: the line printed with shorthand room,
  // placeholder, type and tags only.
  size_t LenToUsage() const;
};

// A flag value of type "stringArray" that carries the structure of the JSON
// it takes (the JSON-list flags of generated commands): help prints it from
// the tree, instead of the flag's "json_schema" annotation text, which then
// stays unset.
class JSONStructuredValue {
 public:
  virtual ~JSONStructuredValue() = default;
  virtual std::shared_ptr<const Entry> JSONStructure() const = 0;
};

// The structure of a JSON-valued line: its tree, else its text decoded (an
// error when that does not decode); null when the line has neither.
Result<std::shared_ptr<const Entry>> JSONStructureOf(const FlagUsageLine& line);

FlagUsageLine FlagUsageLineFromPflag(const command::Flag& flag, const std::vector<FlagAlias>& aliases);

// The structure view of an input structure, starting with a line break.
std::string PrintEntry(const Entry& entry, int indent, const TextFunctions& tf);

}  // namespace tarvix::usage
