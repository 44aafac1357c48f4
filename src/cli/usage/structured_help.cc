#include "cli/usage/structured_help.h"

#include <nlohmann/json.hpp>

#include "base/text/strings.h"
#include "cli/usage/entry_json.h"
#include "cli/usage/structured.h"

namespace tarvix::usage {

namespace {

using ojson = nlohmann::ordered_json;

// A group of flags sharing a prefix is named "<prefix>-... flags group"
// among the excluded flags; the document names it "<prefix>-*".
std::string exclusiveName(const std::string& name) {
  static const std::string kGroup = "-... flags group";
  if (text::HasSuffix(name, kGroup)) return name.substr(0, name.size() - kGroup.size()) + "-*";
  return name;
}

ojson flagHelp(const FlagUsageLine& line) {
  ojson f = ojson::object();
  f["name"] = line.Name;
  if (!line.Short.empty()) f["shorthand"] = line.Short;
  if (!line.Aliases.empty()) f["aliases"] = line.Aliases;
  f["type"] = line.ValueType;
  if (!line.Usage.empty()) f["usage"] = line.Usage;
  if (line.HasTag(kTagRequired)) f["required"] = true;
  if (line.HasTag(kTagDeprecated)) f["deprecated"] = true;
  if (!line.EnumValues.empty()) f["enum_values"] = line.EnumValues;
  if (!line.MutuallyExclusive.empty()) {
    ojson names = ojson::array();
    for (const std::string& n : line.MutuallyExclusive) names.push_back(exclusiveName(n));
    f["mutually_exclusive"] = std::move(names);
  }
  const ValueSpec& spec = line.ValueSpec;
  if (!spec.Format.empty()) f["format"] = spec.Format;
  if (!spec.Pattern.empty()) f["pattern"] = spec.Pattern;
  if (!spec.Minimum.empty()) f["minimum"] = spec.Minimum;
  if (!spec.Maximum.empty()) f["maximum"] = spec.Maximum;
  if (!spec.Default.empty()) f["default"] = spec.Default;
  if (!spec.Examples.empty()) f["examples"] = spec.Examples;
  if (auto entry = JSONStructureOf(line); entry.ok() && *entry != nullptr) f["json_schema"] = EntryJSON(**entry);
  return f;
}

ojson flagList(std::initializer_list<const std::vector<FlagLineRef>*> lists) {
  ojson out = ojson::array();
  for (const auto* list : lists) {
    for (const FlagLineRef& line : *list) out.push_back(flagHelp(*line));
  }
  return out;
}

}  // namespace

Result<std::string> StructuredRenderer::Render(const DocData& d) const {
  ojson doc = ojson::object();
  doc["path"] = d.UsedPath;
  doc["name"] = d.CommandName;
  if (!d.Short.empty()) doc["short"] = d.Short;
  if (!d.Long.empty()) doc["long"] = d.Long;
  if (!d.Deprecated.empty()) doc["deprecation"] = d.Deprecated;
  if (!d.Aliases.empty()) {
    ojson aliases = ojson::array();
    for (const AliasInfo& a : d.Aliases) {
      ojson item = {{"path", a.AliasPath}};
      if (!a.OriginalPath.empty()) item["alias_of"] = a.OriginalRoot + " " + a.OriginalPath;
      aliases.push_back(std::move(item));
    }
    doc["aliases"] = std::move(aliases);
  }
  if (d.Synopsis && !d.Synopsis->UseLine.empty()) doc["usage"] = d.Synopsis->UseLine;
  if (!d.Commands.empty()) {
    ojson subs = ojson::array();
    for (const CommandInfo& c : d.Commands) {
      ojson item = {{"name", c.Name}, {"path", c.CommandPath}};
      if (!c.Short.empty()) item["short"] = c.Short;
      if (!c.DeprecationInfo.empty()) item["deprecation"] = c.DeprecationInfo;
      subs.push_back(std::move(item));
    }
    doc["subcommands"] = std::move(subs);
  }
  if (!d.PositionalArgs.empty()) {
    ojson args = ojson::array();
    for (const PositionalArgument& a : d.PositionalArgs) args.push_back({{"name", a.Name}, {"usage", a.Usage}});
    doc["positional_args"] = std::move(args);
  }
  if (ojson flags = flagList({&d.LocalProtoFlags, &d.LocalNonProtoFlags}); !flags.empty()) doc["flags"] = flags;
  if (ojson flags = flagList({&d.GlobalFlags}); !flags.empty()) doc["global_flags"] = flags;
  if (auto examples = RenderExamples(d, false); examples.ok() && !examples->empty()) doc["examples_text"] = *examples;
  if (!d.ExitCodes.empty()) {
    ojson codes = ojson::array();
    for (const ExitCode& c : d.ExitCodes) codes.push_back({{"code", c.Code}, {"description", c.Description}});
    doc["exit_codes"] = std::move(codes);
  }
  if (d.InputStructure != nullptr) {
    doc["input_schema"] = EntryJSON(*d.InputStructure);
  } else if (!d.JSONSchema.empty()) {
    if (auto entry = UnmarshalEntry(d.JSONSchema); entry.ok()) doc["input_schema"] = EntryJSON(*entry);
  }
  return EncodeStructured(Format, doc);
}

}  // namespace tarvix::usage
