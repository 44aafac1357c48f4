/*
 * Collects what a command's help or documentation page shows into one DocData, which GenerateDoc
 * passes to a renderer. BuildDocData initialises the command first, then reads its aliases,
 * children, arguments, flags and input schema through the helpers above it. Doing so changes the
 * command: deferred annotations are resolved into stored text and a use line setting is switched.
 * RenderExamples is a separate step that expands the example template of a finished DocData.
 */
#include "cli/usage/docgen.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

#include "base/template/template.h"
#include "base/text/strings.h"
#include "cli/aliasing/aliasing.h"
#include "cli/usage/annotations.h"
#include "cli/usage/help_text.h"

namespace tarvix::usage {

using command::Command;
using command::FlagPtr;
using command::FlagSet;

namespace {

// What an example template can refer to.
class ExampleData : public tmpl::Object {
 public:
  explicit ExampleData(std::string cliName) : cliName_(std::move(cliName)) {}
  // CLIName is the one field a template can use; another name gives an error rather than blank
  // text.
  Result<tmpl::Value> Field(std::string_view name) const override {
    if (name == "CLIName") return tmpl::Value(cliName_);
    return errors::New("can't evaluate field " + std::string(name) + " in type usage.templateData");
  }
  std::string TypeName() const override { return "usage.templateData"; }

 private:
  std::string cliName_;
};

// Keeps the order of flags and leaves none out, hidden ones included.
std::vector<FlagLineRef> linesOf(const std::vector<FlagPtr>& flags, const std::vector<FlagAlias>& aliases) {
  std::vector<FlagLineRef> lines;
  lines.reserve(flags.size());
  for (const FlagPtr& f : flags) {
    lines.push_back(std::make_shared<const FlagUsageLine>(FlagUsageLineFromPflag(*f, aliases)));
  }
  return lines;
}

// False for an empty list and for one whose flags are all hidden.
bool anyAvailable(const std::vector<FlagPtr>& flags) {
  return std::any_of(flags.begin(), flags.end(), [](const FlagPtr& f) { return !f->hidden; });
}

// As FlagSet::Sorted orders a set.
void sortByName(std::vector<FlagPtr>& flags) {
  std::stable_sort(flags.begin(), flags.end(), [](const FlagPtr& a, const FlagPtr& b) { return a->name < b->name; });
}

void sortByName(std::vector<FlagLineRef>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const FlagLineRef& a, const FlagLineRef& b) { return a->Name < b->Name; });
}

// Lists the ID first, then the arguments declared in the annotation. A malformed declaration costs
// only the declared ones; the ID entry stays.
std::vector<PositionalArgument> positionalArgs(Command& cmd) {
  std::vector<PositionalArgument> out;
  // The ID is listed as an argument only where the command takes it as one
  // (its usage line names it), not where an --id flag is all it has.
  FlagPtr id = cmd.Flags().Lookup("id");
  if (cmd.use.find("[id]") == std::string::npos && cmd.use.find("<id>") == std::string::npos) id = nullptr;
  // Has to come before AnnotationOf, which sees only stored text and would return "" for an
  // annotation not made yet.
  ResolveAnnotation(cmd, kPositionalArgs);
  std::string declared = AnnotationOf(cmd, kPositionalArgs);
  if (!id && declared.empty()) return out;
  if (id) {
    // For a command named "get" whose id flag has no usage text, this gives "ID of the resource to
    // get".
    std::string usage = id->usage.empty() ? "ID of the resource to " + cmd.Name() : id->usage;
    out.push_back({"id", FormatUsage(usage)});
  }
  if (declared.empty()) return out;
  // The false turns off exceptions: unreadable text yields a discarded value, which is not an
  // array.
  nlohmann::json doc = nlohmann::json::parse(declared, nullptr, false);
  if (!doc.is_array()) return out;
  // Entries are gathered apart, so one bad entry drops the whole declaration: [{"name":"a"}, 5]
  // adds nothing, not even "a". A missing or null member just leaves its text empty.
  std::vector<PositionalArgument> more;
  for (const auto& item : doc) {
    if (!item.is_object()) return out;
    PositionalArgument arg;
    auto name = item.find("name");
    auto usage = item.find("usage");
    if (name != item.end() && !name->is_null()) {
      if (!name->is_string()) return out;
      arg.Name = name->get<std::string>();
    }
    if (usage != item.end() && !usage->is_null()) {
      if (!usage->is_string()) return out;
      arg.Usage = usage->get<std::string>();
    }
    arg.Usage = FormatUsage(arg.Usage);
    more.push_back(std::move(arg));
  }
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

}  // namespace

// A higher number puts a flag earlier in the global list. Names not in the table get 0 and so
// follow all of those in it.
int GlobalFlagPriority(const std::string& name) {
  static const std::map<std::string, int, std::less<>> priorities = {
      {"help", 10},
      {"profile", 9},
      {"format", 8},
      {"file", 7},
      {"config", 6},
      {"debug", 6},
      {"force-routing-code", 5},
      {"impersonate-service-account-id", 5},
      {"color", 4},
      {"no-browser", 4},
      {"insecure", 3},
      {"skip-tls-verification", 3},
      {"auth-timeout", 2},
      {"timeout", 2},
      {"per-retry-timeout", 2},
      {"retries", 2},
  };
  auto it = priorities.find(name);
  return it == priorities.end() ? 0 : it->second;
}

// The nearest annotation wins, starting with the command itself. Its presence decides, so even an
// empty text ends the walk towards the root.
std::string DeprecatedMessage(const Command& cmd) {
  for (const Command* c = &cmd; c != nullptr; c = c->Parent()) {
    auto it = c->annotations.find(kDeprecated);
    if (it != c->annotations.end()) return it->second;
  }
  return std::string();
}

// A deprecation text lets a command in even when it does not count as available. Hidden commands,
// additional help topics and one named "v1" stay out either way.
bool ShouldDocumentCommand(Command& cmd) {
  return !cmd.hidden && (cmd.IsAvailableCommand() || !cmd.deprecated.empty()) &&
         !cmd.IsAdditionalHelpTopicCommand() && cmd.Name() != "v1";
}

std::string UsedPath(Command& cmd) { return aliasing::UsedPath(cmd.GetContext(), cmd); }

std::vector<Command*> AliasesUsed(Command& cmd) { return aliasing::AliasesFromContext(cmd.GetContext()).first; }

// Only the first value counts, and it must be exactly "true".
bool IsProtoFlag(const command::Flag& flag) {
  const std::vector<std::string>* values = FlagAnnotation(flag, kGeneratedFromProto);
  return values != nullptr && !values->empty() && values->front() == "true";
}

bool DescribedBySchema(const Command& cmd) {
  return AnnotationOf(cmd, kGeneratedFromProto) == "true" || AnnotationOf(cmd, kServiceCommand) == "true";
}

// Complements ExcludeProtoFlags: each flag of a set passes exactly one of the two filters.
FlagSet OnlyProtoFlags(const FlagSet& set) {
  FlagSet out;
  for (const FlagPtr& f : set.Sorted()) {
    if (IsProtoFlag(*f)) out.AddFlag(f);
  }
  return out;
}

FlagSet ExcludeProtoFlags(const FlagSet& set) {
  FlagSet out;
  for (const FlagPtr& f : set.Sorted()) {
    if (!IsProtoFlag(*f)) out.AddFlag(f);
  }
  return out;
}

// Turns the details into a prefix that ends in a blank, so text can follow directly.
// {"effective_at":"X","description":"use b"} gives "[deprecated: supported until X] Use b. ", and
// {} gives "[deprecated] ". Text that is no JSON object, an unknown key or a value that is neither
// string nor null gives "".
std::string DeprecatedInfoForSubcommand(const std::string& detailsJSON) {
  nlohmann::json doc = nlohmann::json::parse(detailsJSON, nullptr, false);
  if (!doc.is_object()) return std::string();
  std::string effectiveAt, description, descriptionCLI;
  for (const auto& [key, value] : doc.items()) {
    std::string* into = nullptr;
    if (key == "effectiveAt" || key == "effective_at") {
      into = &effectiveAt;
    } else if (key == "description") {
      into = &description;
    } else if (key == "descriptionCli" || key == "description_cli") {
      into = &descriptionCLI;
    } else {
      return std::string();  // unknown keys are a reading error
    }
    if (value.is_null()) continue;
    if (!value.is_string()) return std::string();
    *into = value.get<std::string>();
  }
  std::string bracket = "[deprecated";
  if (!effectiveAt.empty()) bracket += ": supported until " + effectiveAt;
  bracket += "]";
  // The description meant for the CLI takes precedence over the general one.
  std::string why = !descriptionCLI.empty() ? descriptionCLI : description;
  if (why.empty()) return bracket + " ";
  why = UpperFirst(why);
  if (why.back() != '.') why += '.';
  return bracket + " " + why + " ";
}

Result<std::string> RenderExamples(const DocData& data, bool markdown) {
  if (data.Example.empty()) return errors::New("no example provided");
  auto t = tmpl::Template::Parse("", data.Example);
  if (!t.ok()) return t.error();
  // The first word of the path as typed: "tarvix config list" gives "tarvix".
  std::string cliName = text::Split(data.UsedPath, " ")[0];
  auto out = t->Execute(tmpl::Value(std::make_shared<const ExampleData>(cliName)));
  if (!out.ok() || !markdown) return out;
  std::vector<std::string> lines = text::Split(*out, "\n");
  for (std::string& line : lines) {
    // Four blanks make a line a Markdown code block. Empty lines and bare fence lines are left as
    // they are.
    if (!line.empty() && line != "```") line.insert(0, "    ");
  }
  return text::Join(lines, "\n");
}

DocData BuildDocData(Command& cmd, bool readStructure) {
  cmd.EnsureInit();  // the schema annotation of a lazily built command
  // Stays set on the command after this call.
  cmd.disableFlagsInUseLine = true;
  DocData d;
  d.CommandName = cmd.Name();
  d.UsedPath = UsedPath(cmd);
  d.Short = cmd.shortDesc;
  d.Long = cmd.longDesc;
  d.Deprecated = DeprecatedMessage(cmd);
  d.SchemaText = DescribedBySchema(cmd);

  std::string rootName = cmd.Root()->Name();
  for (Command* alias : AliasesUsed(cmd)) {
    AliasInfo info;
    info.AliasPath = alias->CommandPath();
    std::string original = AnnotationOf(*alias, aliasing::kAliasOf);
    // An alias without this annotation is listed by its path alone.
    if (!original.empty()) {
      info.OriginalRoot = rootName;
      info.OriginalPath = original;
    }
    d.Aliases.push_back(std::move(info));
  }

  // Both lists and localAvailable must be taken before the split below, which moves the flags out
  // of local.
  std::vector<FlagPtr> local = cmd.LocalFlagList();
  std::vector<FlagPtr> inherited = cmd.InheritedFlagList(local);
  const bool localAvailable = anyAvailable(local);
  // The root command gets no synopsis, nor does a command with neither a visible local flag nor
  // valid arguments.
  if (cmd.HasParent() && (localAvailable || !cmd.validArgs.empty())) {
    d.Synopsis = SynopsisInfo{cmd.UseLine()};
  }

  std::vector<command::CommandPtr> children = cmd.Commands();
  for (const auto& child : children) {
    if (!ShouldDocumentCommand(*child)) continue;
    CommandInfo info;
    info.Name = child->Name();
    info.CommandPath = child->CommandPath();
    info.NameAndAliases = child->NameAndAliases();
    info.Short = child->shortDesc;
    info.DeprecationInfo = DeprecatedInfoForSubcommand(AnnotationOf(*child, kDeprecationDetails));
    info.HasSubCommands = child->HasSubCommands();
    info.SchemaText = DescribedBySchema(*child);
    d.Commands.push_back(std::move(info));
  }

  d.PositionalArgs = positionalArgs(cmd);

  std::vector<FlagAlias> aliases = FlagAliasesOf(cmd);
  // One visible flag is enough for all local flags to be converted, hidden ones too; with none,
  // both lists stay empty.
  if (localAvailable) {
    // The two kinds apart, each in name order (no flag sets: the local
    // flags of a generated command are many).
    sortByName(local);
    std::vector<FlagPtr> proto, other;
    for (FlagPtr& f : local) (IsProtoFlag(*f) ? proto : other).push_back(std::move(f));
    d.LocalProtoFlags = linesOf(proto, aliases);
    d.LocalNonProtoFlags = linesOf(other, aliases);
    // Orders by the Name of the finished line, where the sort above used the flag's own name.
    sortByName(d.LocalProtoFlags);
    sortByName(d.LocalNonProtoFlags);
  }
  if (anyAvailable(inherited)) {
    sortByName(inherited);
    d.GlobalFlags = linesOf(inherited, aliases);
    // Each line's priority is looked up once, not at every comparison.
    std::vector<std::pair<int, FlagLineRef>> ranked;
    ranked.reserve(d.GlobalFlags.size());
    for (FlagLineRef& line : d.GlobalFlags) ranked.emplace_back(GlobalFlagPriority(line->Name), std::move(line));
    // Highest priority first, then by name: help (10), profile (9), and later config before debug,
    // both at 6.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first > b.first;
      return a.second->Name < b.second->Name;
    });
    // ranked has as many entries as GlobalFlags, so each slot emptied by the moves above is filled
    // again.
    for (size_t i = 0; i < ranked.size(); ++i) d.GlobalFlags[i] = std::move(ranked[i].second);
  }

  d.Example = cmd.example;
  d.ExitCodes = ExitCodesOf(cmd);
  // When the tree is found, its JSON text is not made and JSONSchema stays empty. The text is used
  // when the renderer does not read trees, or when there is no tree or a directly set annotation
  // has put it aside.
  if (readStructure) d.InputStructure = InputStructureOf(cmd);
  if (d.InputStructure == nullptr) {
    ResolveAnnotation(cmd, kInputJSONSchema);
    d.JSONSchema = AnnotationOf(cmd, kInputJSONSchema);
  }
  if (!cmd.disableAutoGenTag) {
    d.AutoGenerated = true;
    d.AutoGeneratedAt = std::chrono::system_clock::now();
  }
  return d;
}

// The renderer is asked first whether it reads the tree, since that decides which form of the
// input schema is gathered.
Result<std::string> GenerateDoc(Command& cmd, const DocRenderer& renderer) {
  return renderer.Render(BuildDocData(cmd, renderer.ReadsInputStructure()));
}

}  // namespace tarvix::usage
