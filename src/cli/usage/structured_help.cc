/*
 * Turns the gathered help of one command into a single JSON or YAML document. Render picks the
 * writer for its format, and writeDoc walks the DocData once, calling that writer in document
 * order and handing the flag lists to writeFlags and writeFlag. The text builds up inside the
 * writer until Render takes it. Optional members are left out when empty, and examples or schemas
 * that can't be produced are left out without failing the document.
 */
#include "cli/usage/structured_help.h"

#include "base/text/strings.h"
#include "cli/usage/entry_json.h"
#include "cli/usage/structured.h"

namespace tarvix::usage {

namespace {

// A group of flags sharing a prefix is named "<prefix>-... flags group"
// among the excluded flags; the document names it "<prefix>-*" (made in
// scratch).
std::string_view exclusiveName(std::string_view name, std::string& scratch) {
  static constexpr std::string_view kGroup = "-... flags group";
  if (!text::HasSuffix(name, kGroup)) return name;
  // The suffix test above keeps the subtraction from wrapping. "disk-... flags group" keeps its
  // first four characters and becomes "disk-*". The view returned then points into scratch, so it
  // holds only until the next call with the same scratch.
  scratch.assign(name, 0, name.size() - kGroup.size());
  scratch += "-*";
  return scratch;
}

void writeFlag(const FlagUsageLine& line, StructuredWriter& w) {
  w.BeginObject();
  w.Field("name", line.Name);
  if (!line.Short.empty()) w.Field("shorthand", line.Short);
  if (!line.Aliases.empty()) w.Field("aliases", line.Aliases);
  w.Field("type", line.ValueType);
  if (!line.Usage.empty()) w.Field("usage", line.Usage);
  // Written only when true, here and for "deprecated": a reader takes the missing member as false.
  if (line.HasTag(kTagRequired)) {
    w.Key("required");
    w.Bool(true);
  }
  if (line.HasTag(kTagDeprecated)) {
    w.Key("deprecated");
    w.Bool(true);
  }
  if (!line.EnumValues.empty()) w.Field("enum_values", line.EnumValues);
  if (!line.MutuallyExclusive.empty()) {
    w.Key("mutually_exclusive");
    w.BeginArray();
    std::string scratch;
    for (std::string_view n : line.MutuallyExclusive) w.String(exclusiveName(n, scratch));
    w.EndArray();
  }
  const ValueSpec& spec = line.ValueSpec;
  if (!spec.Format.empty()) w.Field("format", spec.Format);
  if (!spec.Pattern.empty()) w.Field("pattern", spec.Pattern);
  // The bounds are texts and stay texts in the document: a minimum of 1 is written as "1" in
  // quotes, not as a number.
  if (!spec.Minimum.empty()) w.Field("minimum", spec.Minimum);
  if (!spec.Maximum.empty()) w.Field("maximum", spec.Maximum);
  if (!spec.Default.empty()) w.Field("default", spec.Default);
  if (!spec.Examples.empty()) w.Field("examples", spec.Examples);
  // The key is written only once there is an entry to follow it, since a key without a value would
  // break the document. An error and a null entry both leave the member out.
  if (auto entry = JSONStructureOf(line); entry.ok() && *entry != nullptr) {
    w.Key("json_schema");
    WriteEntry(**entry, w);
  }
  w.EndObject();
}

// The flags of the lists as one member, when there are any.
void writeFlags(std::string_view key, std::initializer_list<const std::vector<FlagLineRef>*> lists,
                StructuredWriter& w) {
  bool any = false;
  for (const auto* list : lists) {
    for (const FlagLineRef& line : *list) {
      // Key and array are opened at the first flag found in any list, so the lists run on into one
      // array and a command with none gets no member at all.
      if (!any) {
        w.Key(key);
        w.BeginArray();
        any = true;
      }
      writeFlag(*line, w);
    }
  }
  if (any) w.EndArray();
}

void writeDoc(const DocData& d, StructuredWriter& w) {
  w.BeginObject();
  w.Field("path", d.UsedPath);
  w.Field("name", d.CommandName);
  if (!d.Short.empty()) w.Field("short", d.Short);
  if (!d.Long.empty()) w.Field("long", d.Long);
  if (!d.Deprecated.empty()) w.Field("deprecation", d.Deprecated);
  if (!d.Aliases.empty()) {
    w.Key("aliases");
    w.BeginArray();
    for (const AliasInfo& a : d.Aliases) {
      w.BeginObject();
      w.Field("path", a.AliasPath);
      if (!a.OriginalPath.empty()) w.Field("alias_of", a.OriginalRoot + " " + a.OriginalPath);
      w.EndObject();
    }
    w.EndArray();
  }
  if (d.Synopsis && !d.Synopsis->UseLine.empty()) w.Field("usage", d.Synopsis->UseLine);
  if (!d.Commands.empty()) {
    w.Key("subcommands");
    w.BeginArray();
    for (const CommandInfo& c : d.Commands) {
      w.BeginObject();
      w.Field("name", c.Name);
      w.Field("path", c.CommandPath);
      if (!c.Short.empty()) w.Field("short", c.Short);
      if (!c.DeprecationInfo.empty()) w.Field("deprecation", c.DeprecationInfo);
      w.EndObject();
    }
    w.EndArray();
  }
  if (!d.PositionalArgs.empty()) {
    w.Key("positional_args");
    w.BeginArray();
    for (const PositionalArgument& a : d.PositionalArgs) {
      w.BeginObject();
      w.Field("name", a.Name);
      w.Field("usage", a.Usage);
      w.EndObject();
    }
    w.EndArray();
  }
  writeFlags("flags", {&d.LocalProtoFlags, &d.LocalNonProtoFlags}, w);
  writeFlags("global_flags", {&d.GlobalFlags}, w);
  // A failure to render the examples drops this member only; the rest of the help is still
  // written.
  if (auto examples = RenderExamples(d, false); examples.ok() && !examples->empty()) {
    w.Field("examples_text", *examples);
  }
  if (!d.ExitCodes.empty()) {
    w.Key("exit_codes");
    w.BeginArray();
    for (const ExitCode& c : d.ExitCodes) {
      w.BeginObject();
      w.Key("code");
      w.Int(c.Code);
      w.Field("description", c.Description);
      w.EndObject();
    }
    w.EndArray();
  }
  // A structure already at hand wins over the schema text, which is parsed only in its absence.
  // Text that doesn't parse leaves "input_schema" out.
  if (d.InputStructure != nullptr) {
    w.Key("input_schema");
    WriteEntry(*d.InputStructure, w);
  } else if (!d.JSONSchema.empty()) {
    if (auto entry = UnmarshalEntry(d.JSONSchema); entry.ok()) {
      w.Key("input_schema");
      WriteEntry(*entry, w);
    }
  }
  w.EndObject();
}

}  // namespace

// The document is written as it is walked, without a JSON value between.
Result<std::string> StructuredRenderer::Render(const DocData& d) const {
  // Each call has a writer of its own, so one renderer can render many documents. The format is
  // first checked here, not in the constructor: an unknown one gives a null writer and returns as
  // an error before anything is walked.
  std::unique_ptr<StructuredWriter> w = NewStructuredWriter(Format);
  if (w == nullptr) return UnsupportedStructuredFormat(Format);
  writeDoc(d, *w);
  return w->Take();
}

}  // namespace tarvix::usage
