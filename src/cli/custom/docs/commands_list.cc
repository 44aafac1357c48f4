/*
 * Walks the whole command tree and lists commands with their flags and flag aliases, in one of two
 * ways. For JSON and YAML, collectCommand builds a nested record that is serialised only after the
 * walk succeeds; for text, printCommand appends an outline to a string that is written even when
 * the walk fails. Both read names and flag aliases from the command itself but flags and children
 * from the command it stands for. Both also carry the set of commands open on the current path, so
 * an alias that leads back to an ancestor cannot recurse forever. Flag-name normalisation stays
 * off throughout.
 */
#include "cli/custom/docs/commands_list.h"

#include <map>
#include <optional>
#include <set>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text/quote.h"
#include "cli/aliasing/aliasing.h"
#include "cli/flags/digit_alias.h"
#include "cli/output/marshal/json_writer.h"
#include "cli/output/marshal/yaml_writer.h"
#include "cli/usage/annotations.h"
#include "cli/usage/docgen.h"

namespace tarvix::cli::docs {

using command::Command;

namespace {

// Holds the process-wide switch on for the listing, on every way out.
class NormalizationOff {
 public:
  NormalizationOff() : was_(flags::DisableFlagNormalization.exchange(true)) {}
  ~NormalizationOff() { flags::DisableFlagNormalization.store(was_); }
  NormalizationOff(const NormalizationOff&) = delete;
  NormalizationOff& operator=(const NormalizationOff&) = delete;

 private:
  // The switch's value before this object, so a listing made while the switch was already on
  // leaves it on.
  bool was_;
};

// Tests presence only: an annotation with an empty value counts too.
bool hasAnnotation(const Command& cmd, const char* key) { return cmd.annotations.count(key) != 0; }

// The first value of the flag's deprecation details; "" when it has none.
std::string flagDeprecationDetails(const command::Flag& flag) {
  // The checks run in this order because the iterator may be read only when it is not end(), and
  // front() needs a non-empty list.
  auto it = flag.annotations.find(usage::kDeprecationDetails);
  return it == flag.annotations.end() || it->second.empty() ? std::string() : it->second.front();
}

// The command an alias command stands for, or the command itself. An alias
// whose original is gone lists as itself.
Command& target(Command& cmd) {
  Command* original = aliasing::ResolveOriginal(&cmd);
  Command& t = original != nullptr ? *original : cmd;
  t.EnsureInit();
  return t;
}

// Maps each alias to the real name of its flag, sorted by alias. No annotation, or the text
// "null", means no aliases; the first bad entry fails the whole command.
Result<std::map<std::string, std::string>> collectAliases(Command& cmd) {
  std::map<std::string, std::string> out;
  cmd.EnsureInit();
  auto it = cmd.annotations.find(usage::kFlagAliases);
  if (it == cmd.annotations.end() || it->second == "null") return out;
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
  // turns into an error.
  nlohmann::json list = nlohmann::json::parse(it->second, nullptr, false);
  if (list.is_discarded() || !list.is_array()) {
    return errors::New("unmarshalling flag aliases: the annotation is not a JSON list of aliases");
  }
  command::FlagSet local = cmd.LocalFlags();
  command::FlagSet inherited = cmd.InheritedFlags();
  auto find = [](const command::FlagSet& set, std::string_view name) { return set.Lookup(set.NormalizeName(name)); };
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) return errors::New("unmarshalling flag aliases: an alias is not a JSON object");
    std::string alias = entry.value("alias", "");
    std::string flag = entry.value("flag", "");
    // The command's own flags are searched before the inherited ones. Since this lookup precedes
    // the shadowing checks, an entry with both faults reports the missing flag.
    auto named = find(local, flag);
    if (!named) named = find(inherited, flag);
    if (!named) return errors::New(fmt::format("flag {} not found for alias {}", text::Quote(flag), text::Quote(alias)));
    if (find(local, alias)) {
      return errors::New(fmt::format("alias {} is shadowing an existing local flag", text::Quote(alias)));
    }
    if (find(inherited, alias)) {
      return errors::New(fmt::format("alias {} is shadowing an existing inherited flag", text::Quote(alias)));
    }
    // Stores the flag's registered name, not the spelling in the annotation. If an alias is listed
    // twice, the later entry wins.
    out[alias] = named->name;
  }
  return out;
}

// A flag is normally a bare string; it becomes an object only when deprecations are asked for and
// it has details. Order is that of VisitAll.
marshal::Node collectFlagSet(const command::FlagSet& set, const ListOptions& options) {
  marshal::Node list = marshal::Node::Array();
  set.VisitAll([&](const command::FlagPtr& flag) {
    if (flag->hidden && !options.withHidden) return;
    std::string details = options.withDeprecated ? flagDeprecationDetails(*flag) : std::string();
    if (details.empty()) {
      list.Append(marshal::Node::String(flag->name));
      return;
    }
    marshal::Node entry = marshal::Node::Object();
    entry.Add("deprecated", marshal::Node::Bool(true));
    entry.Add("deprecation_details", marshal::Node::String(details));
    entry.Add("name", marshal::Node::String(flag->name));
    list.Append(std::move(entry));
  });
  return list;
}

// The record of cmd; none for an "inner" command left out.
Result<std::optional<marshal::Node>> collectCommand(Command& cmd, std::set<Command*>& onPath, const ListOptions& options) {
  if (!options.withInner && cmd.Name() == "inner") return std::optional<marshal::Node>();
  // Taken from cmd and not from its target, so an alias command does not show the flag aliases of
  // its original.
  auto aliases = collectAliases(cmd);
  if (!aliases.ok()) {
    return errors::WithMessage(aliases.error(), fmt::format("collecting aliases for command {}: {}", cmd.Name(),
                                                            aliases.error().Message()));
  }
  Command& t = target(cmd);
  marshal::Node subcommands = marshal::Node::Array();
  // The set holds the targets open between the root and here, not all those seen. A group reached
  // by two separate branches is expanded in both; one met again below itself gets a record without
  // subcommands.
  if (onPath.insert(&t).second) {
    for (const command::CommandPtr& child : t.Commands()) {
      auto sub = collectCommand(*child, onPath, options);
      if (!sub.ok()) {
        onPath.erase(&t);
        // Each level puts its child's name in front, so a failure in get arrives at the top as
        // "compute instance get collecting aliases for command get: ...".
        return errors::WithMessage(sub.error(), child->Name() + " " + sub.error().Message());
      }
      if (*sub) subcommands.Append(std::move(**sub));
    }
    onPath.erase(&t);
  }
  // The members in the record's own order, each only when it has content;
  // only the maps inside (aliases, deprecated flags) have sorted keys.
  marshal::Node record = marshal::Node::Object();
  record.Add("name", marshal::Node::String(cmd.Name()));
  if (!t.shortDesc.empty()) record.Add("short", marshal::Node::String(t.shortDesc));
  usage::ResolveAnnotation(t, usage::kInputJSONSchema);
  if (std::string schema = usage::AnnotationOf(t, usage::kInputJSONSchema); !schema.empty()) {
    record.Add("input_json_schema", marshal::Node::String(schema));
  }
  // Gathered before the other members but added here, because the order of the Add calls is the
  // order in the output.
  if (subcommands.size() > 0) record.Add("subcommands", std::move(subcommands));
  if (options.withDeprecated) {
    // Asked of cmd, not of t, so an alias command and its original can differ in their marks.
    if (!usage::DeprecatedMessage(cmd).empty()) record.Add("deprecated", marshal::Node::Bool(true));
    if (std::string d = usage::AnnotationOf(cmd, usage::kDeprecationDetails); !d.empty()) {
      record.Add("deprecation_details", marshal::Node::String(d));
    }
  }
  // Persistent flags are left to their own member below, so no flag is listed twice in a record.
  // Inherited flags are not repeated either; they appear at the command that defines them.
  if (marshal::Node flags = collectFlagSet(t.LocalNonPersistentFlags(), options); flags.size() > 0) {
    record.Add("flags", std::move(flags));
  }
  if (!aliases->empty()) {
    marshal::Node& map = record.Add("aliases", marshal::Node::Object());
    for (const auto& [alias, flag] : *aliases) map.Add(alias, marshal::Node::String(flag));
  }
  if (std::string of = usage::AnnotationOf(cmd, aliasing::kAliasOf); !of.empty()) {
    record.Add("alias_of", marshal::Node::String(of));
  }
  if (marshal::Node persistent = collectFlagSet(t.PersistentFlags(), options); persistent.size() > 0) {
    record.Add("persistent_flags", std::move(persistent));
  }
  return std::optional<marshal::Node>(std::move(record));
}

// Collects the lines first, so a set with nothing to show leaves no title behind.
void printFlagSet(std::string& out, const command::FlagSet& set, const char* title, const ListOptions& options) {
  std::string lines;
  set.VisitAll([&](const command::FlagPtr& flag) {
    if (flag->hidden && !options.withHidden) return;
    lines += "  --" + flag->name;
    if (options.withDeprecated && !flagDeprecationDetails(*flag).empty()) lines += " (deprecated)";
    lines += '\n';
  });
  if (lines.empty()) return;
  out += std::string("  ") + title + "\n" + lines + "\n";
}

// Appends to out as it goes and never takes text back, which is what lets the caller keep a
// partial outline after a failure.
Error printCommand(Command& cmd, std::set<Command*>& onPath, const std::string& parentPath, std::string& out,
                   const ListOptions& options) {
  if (!options.withInner && cmd.Name() == "inner") return nullptr;
  cmd.EnsureInit();
  // The root is called with an empty parent path, so each heading starts with a space: " tarvix",
  // then " tarvix compute".
  const std::string path = parentPath + " " + cmd.Name();
  out += path;
  if (options.withDeprecated && hasAnnotation(cmd, usage::kDeprecated)) out += " (deprecated)";
  out += '\n';
  if (std::string of = usage::AnnotationOf(cmd, aliasing::kAliasOf); !of.empty()) {
    out += "  Alias of:\n  - " + of + "\n\n";
  }
  Command& t = target(cmd);
  // Comes after the heading is written, so a command with bad aliases is still named as the last
  // line or block of the partial outline.
  auto aliases = collectAliases(cmd);
  if (!aliases.ok()) {
    return errors::WithMessage(aliases.error(), fmt::format("collecting aliases for command {}: {}", cmd.Name(),
                                                            aliases.error().Message()));
  }
  printFlagSet(out, t.LocalFlags(), "Flags:", options);
  printFlagSet(out, t.InheritedFlags(), "Global Flags:", options);
  if (!aliases->empty()) {
    out += "  Aliases:\n";
    for (const auto& [alias, flag] : *aliases) out += "  --" + alias + " -> --" + flag + "\n";
    out += '\n';
  }
  if (onPath.insert(&t).second) {
    for (const command::CommandPtr& child : t.Commands()) {
      if (Error err = printCommand(*child, onPath, path, out, options)) {
        onPath.erase(&t);
        return errors::WithMessage(err, child->Name() + " " + err.Message());
      }
    }
    onPath.erase(&t);
  }
  return nullptr;
}

}  // namespace

Error PrintCommandsList(Command& cmd, io::Writer& out, const std::string& format, const ListOptions& options) {
  // Must live until the function returns, since flags are looked up during the walk.
  NormalizationOff off;
  Command& root = *cmd.Root();
  root.EnsureAllChildren();
  std::set<Command*> onPath;
  if (format == "json" || format == "yaml") {
    auto record = collectCommand(root, onPath, options);
    if (!record.ok()) return errors::Wrap(record.error(), "collecting commands");
    // An empty optional here means the root itself is named "inner" and was left out; the document
    // is then an empty object.
    marshal::Node value = *record ? std::move(**record) : marshal::Node::Object();
    if (format == "yaml") return out.Write(marshal::WriteYAML(value, 4));
    return out.Write(marshal::WriteJSON(value, marshal::JSONStyle{0, true}) + "\n");
  }
  if (format == "text") {
    std::string text;
    Error err = printCommand(root, onPath, "", text, options);
    // The text goes out before err is looked at, and a write failure takes precedence over the
    // walk's error. On success err is null and passes through Wrap as null.
    if (Error writeErr = out.Write(text)) return writeErr;
    return errors::Wrap(err, "printing commands");
  }
  if (format == "jsonpath" || format == "table") return errors::New(format + " format is not supported");
  return errors::New("unknown format: " + format);
}

}  // namespace tarvix::cli::docs
