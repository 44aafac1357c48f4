#include "cli/app/passes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/aliasing/aliasing.h"
#include "cli/app/hooks.h"
#include "cli/completion/completion.h"
#include "cli/errors/kinds.h"
#include "cli/flags/annotations.h"
#include "cli/globalflags/globalflags.h"
#include "cli/api/root/groups.h"
#include "cli/usage/help.h"

namespace tarvix::cli {

using command::Args;
using command::Command;
using command::CommandPtr;

std::string Annotation(const Command& cmd, const std::string& key) {
  auto it = cmd.annotations.find(key);
  return it == cmd.annotations.end() ? std::string() : it->second;
}

namespace {

const char* const kNonlocalUnprocessed = "nonlocal_aliases_unprocessed";
const char* const kNonlocalRealpaths = "nonlocal_aliases_realpaths";

std::string q(const std::string& s) { return text::Quote(s); }

std::vector<std::string> splitWhitespace(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::vector<std::string> splitBar(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t bar = s.find('|', start);
    out.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

Command* findChild(Command& cmd, const std::string& name) {
  for (const auto& child : cmd.Commands()) {
    if (child->NameView() == name) return child.get();
  }
  return nullptr;
}

void addNonLocalAliasOfCommandToCommand(Command& cmd, const std::string& aliasName, Command& target) {
  if (Command* existing = findChild(target, aliasName)) {
    TreeFatal("alias " + q(aliasName) + " for command " + q(cmd.CommandPath()) +
              " conflicts with existing command " + q(existing->CommandPath()));
  }
  std::string use = text::ReplaceFirst(cmd.use, cmd.Name(), aliasName);
  auto alias = aliasing::NewAlias(cmd, use);
  target.AddCommand(alias);
  std::string old = Annotation(cmd, kNonlocalRealpaths);
  cmd.annotations[kNonlocalRealpaths] = old.empty() ? alias->CommandPath() : old + "|" + alias->CommandPath();
}

// The command that a full path ("tarvix iam whoami") names, or nullptr.
Command* commandAtPath(Command& root, const std::string& path) {
  auto words = splitWhitespace(path);
  if (words.empty() || words[0] != root.Name()) return nullptr;
  Command* cur = &root;
  for (size_t i = 1; i < words.size(); ++i) {
    cur = findChild(*cur, words[i]);
    if (cur == nullptr) return nullptr;
  }
  return cur;
}

bool isExcludedFromHooks(Command& cmd) {
  static const std::set<std::string, std::less<>> excluded = {"version", "update", "__post_update_hook",
                                                              "profile", "config", "feedback"};
  auto topLevel = [&](Command& c) { return c.Parent() != nullptr && c.Parent()->Parent() == nullptr; };
  if (topLevel(cmd) && excluded.count(cmd.NameView())) return true;
  Command* p = cmd.Parent();
  return p != nullptr && topLevel(*p) && excluded.count(p->NameView());
}

bool isAvailableChild(Command& c) {
  if (c.hidden || !c.deprecated.empty() || c.NameView() == "help") return false;
  if (c.Runnable()) return true;
  for (const auto& grand : c.Commands()) {
    if (isAvailableChild(*grand)) return true;
  }
  return false;
}

bool isWithin(Command* cmd, Command* group) {
  for (Command* c = cmd; c != nullptr; c = c->Parent()) {
    if (c == group) return true;
  }
  return false;
}

bool isRepeatable(const command::Flag& f) {
  std::string type = f.value->Type();
  return text::HasSuffix(type, "Slice") || type == "stringToString";
}

}  // namespace

void TreeFatal(const std::string& message) {
  (void)io::Stderr()->Write(message + "\n");
  std::abort();
}

namespace {

// boundary: the group whose commands are being passed after it built them;
// the aliases of its commands must stay inside it, where the tree outside,
// shown before, does not change.
void addNonLocalAliases(Command& cmd, Command* boundary) {
  std::string value = Annotation(cmd, kNonlocalUnprocessed);
  cmd.annotations.erase(kNonlocalUnprocessed);
  if (value.empty()) return;
  for (const std::string& piece : splitBar(value)) {
    auto words = splitWhitespace(piece);
    if (words.empty()) TreeFatal("empty alias found in command " + q(cmd.CommandPath()));
    if (words.size() == 1) TreeFatal("single segment alias found in nonlocal aliases of " + q(cmd.CommandPath()));
    Command* pos = cmd.Parent();
    if (pos == nullptr) TreeFatal("alias " + q(piece) + " for command " + q(cmd.CommandPath()) + " has no parent");
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      const std::string& step = words[i];
      if (step == ".") continue;
      if (step == "..") {
        if (pos->Name() == "inner") {
          TreeFatal("alias " + q(piece) + " for command " + q(cmd.CommandPath()) +
                    " cannot go up from inner command");
        }
        pos = pos->Parent();
        if (pos == nullptr || pos->Parent() == nullptr) {
          TreeFatal("alias " + q(piece) + " crosses top-level command for command " + q(cmd.CommandPath()));
        }
        continue;
      }
      Command* next = findChild(*pos, step);
      if (next == nullptr) {
        auto group = api::NewGroup(step);
        pos->AddCommand(group);
        next = group.get();
      }
      pos = next;
    }
    if (boundary != nullptr && !isWithin(pos, boundary)) {
      TreeFatal("alias " + q(piece) + " for command " + q(cmd.CommandPath()) + " leaves " +
                q(boundary->CommandPath()) + ", which builds its commands on first entry");
    }
    const std::string& last = words.back();
    if (last == "*") {
      if (!cmd.HasSubCommands()) {
        TreeFatal("command " + q(cmd.CommandPath()) + " has no child commands, can't create wildcard alias");
      }
      std::vector<CommandPtr> children = cmd.Commands();
      for (const auto& child : children) addNonLocalAliasOfCommandToCommand(*child, child->Name(), *pos);
    } else {
      addNonLocalAliasOfCommandToCommand(cmd, last, *pos);
    }
  }
}

}  // namespace

void AddNonLocalAliases(Command& cmd) { addNonLocalAliases(cmd, nullptr); }

void AliasV1Commands(Command& cmd) {
  if (cmd.NameView() != "v1" || cmd.Parent() == nullptr) return;
  Command* parent = cmd.Parent();
  std::vector<CommandPtr> children = cmd.Commands();
  for (const auto& child : children) {
    cmd.RemoveCommand(child.get());
    parent->AddCommand(child);
    cmd.AddCommand(aliasing::NewAlias(*child, child->use));
  }
}

void FixAliases(Command& cmd) {
  if (!aliasing::IsAlias(cmd)) return;
  Command* original = aliasing::ResolveOriginal(&cmd);
  if (original == nullptr) TreeFatal("alias " + q(cmd.CommandPath()) + " has no original command");
  std::string prefix = cmd.Root()->CommandPath() + " ";
  std::string relative = original->CommandPath().substr(prefix.size());
  std::string old = Annotation(cmd, aliasing::kAliasOf);
  if (old == relative) return;
  cmd.shortDesc = text::ReplaceFirst(cmd.shortDesc, q(prefix + old), q(prefix + relative));
  cmd.annotations[aliasing::kAliasOf] = relative;
}

void CheckDuplicates(Command& cmd) {
  if (cmd.ChildrenPending()) return;  // checked when they are built
  const std::vector<CommandPtr>& children = cmd.Commands();
  // Every group of the tree is checked at start-up and a clash is a
  // malformed tree: the names are first compared as they are, sorted, and
  // only a clash is looked for again in the children's order, for the
  // message to name the command whose name or alias came second.
  std::vector<std::string_view> names;
  for (const auto& child : children) {
    names.push_back(child->NameView());
    names.insert(names.end(), child->aliases.begin(), child->aliases.end());
  }
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) == names.end()) return;
  std::set<std::string> seen;
  for (const auto& child : children) {
    std::vector<std::string> names = {child->Name()};
    names.insert(names.end(), child->aliases.begin(), child->aliases.end());
    for (const auto& name : names) {
      if (!seen.insert(name).second) {
        TreeFatal("command " + q(child->CommandPath()) + " has duplicate name or alias " + q(name));
      }
    }
  }
}

bool IsRemovableEmpty(Command* cmd) {
  if (cmd == nullptr) return true;
  if (aliasing::IsAlias(*cmd)) {
    Command* original = aliasing::ResolveOriginal(cmd);
    return original == nullptr || IsRemovableEmpty(original);
  }
  // Asked of every command at start-up: the value is compared in place.
  static const std::string behavior = api::kBehaviorAnnotation;
  auto it = cmd->annotations.find(behavior);
  return it != cmd->annotations.end() && it->second == api::kRemoveIfNoChildCommands && !cmd->HasSubCommands();
}

void RemoveCommand(Command* cmd) {
  if (cmd == nullptr || cmd->Parent() == nullptr) return;
  Command* root = cmd->Root();
  CommandPtr keep = cmd->shared_from_this();  // the paths below are read after detaching
  cmd->Parent()->RemoveCommand(cmd);
  std::string realpaths = Annotation(*cmd, kNonlocalRealpaths);
  if (realpaths.empty()) return;
  for (const auto& path : splitBar(realpaths)) {
    RemoveCommand(commandAtPath(*root, path));
  }
}

void MaybeRemove(Command& cmd) {
  if (IsRemovableEmpty(&cmd)) RemoveCommand(&cmd);
}

void SetPreAndPostRun(Command& cmd) {
  if (isExcludedFromHooks(cmd) || aliasing::IsAlias(cmd)) return;
  auto helper = std::make_shared<HookHelper>();
  if (!cmd.preRun && !cmd.preRunE) {
    cmd.preRunE = [helper](Command& c, const Args& a) { return helper->DefaultPreRunE(c, a); };
  }
  if (!cmd.postRun && !cmd.postRunE) {
    cmd.postRun = [helper](Command& c, const Args& a) { helper->DefaultPostRun(c, a); };
  }
}

void WrapPositionalArgsFunc(Command& cmd) {
  if (cmd.args) {
    command::PositionalArgs inner = cmd.args;
    cmd.args = [inner](Command& c, const Args& a) { return clierrors::NewBadInputError(inner(c, a)); };
  }
  RefuseUnreadInputFile(cmd);
}

namespace {

bool isRequired(const command::Flag& flag) {
  for (const char* key : {command::kRequiredFlagAnnotation, flags::kAnnotationRequiredFlag}) {
    auto it = flag.annotations.find(key);
    if (it != flag.annotations.end() && !it->second.empty() && it->second.front() == "true") return true;
  }
  return false;
}

// The refusal names the flags that stand in for a document: the required
// ones, else all of the few the command has.
Error unreadFileError(Command& c) {
  std::vector<std::string> own, required;
  const command::FlagSet local = c.LocalNonPersistentFlags();
  for (const auto& f : local.InOrder()) {
    if (f->hidden || f->name == "help") continue;
    own.push_back("--" + f->name);
    if (isRequired(*f)) required.push_back("--" + f->name);
  }
  std::string text = "the --file flag would not be used: " + c.CommandPath() + " reads no request document";
  if (!own.empty()) {
    constexpr size_t kFew = 4;
    const std::vector<std::string>& named = !required.empty() ? required : own;
    text += "; give its settings with its own flags";
    if (named.size() <= kFew) text += ", such as " + text::Join(named, ", ");
    text += " (" + c.CommandPath() + " --help lists them)";
  }
  return clierrors::NewBadInputError(errors::New(text));
}

}  // namespace

void RefuseUnreadInputFile(Command& cmd) {
  // Elsewhere the global flag is either read (the commands made from an API
  // method) or changes nothing: the command runs as without it.
  if (Annotation(cmd, kMadeFromFlags) != "true") return;
  // Nothing offers the global flag where it is refused; a command's own
  // --file stands in its place all the same.
  cmd.refusedInheritedFlags.push_back("file");
  command::PositionalArgs inner = cmd.args;
  cmd.args = [inner](Command& c, const Args& a) -> Error {
    // The global flag only: a command's own --file would be its input.
    command::FlagPtr file = c.Flag("file");
    if (file && file->changed && file == c.Root()->PersistentFlags().Lookup("file")) return unreadFileError(c);
    return inner ? inner(c, a) : Error();
  };
}

namespace {

void setFlagCompletions(Command& cmd) {
  // The command's own and persistent flags: each flag record gets its
  // completion from the command that defines it, whether or not inherited
  // flags joined Flags() yet (parsing and finding add them). Two records
  // serve every flag of every command. A flag with a completion keeps it.
  static const auto noFile = command::NewFlagCompletion([](Command&, const Args&, const std::string&) {
    return std::make_pair(std::vector<std::string>{}, static_cast<int>(command::ShellCompDirectiveNoFileComp));
  });
  static const auto regions = command::NewFlagCompletion(RegionsArgsFunction);
  // Every command of the tree passes here, most of them without flags:
  // the sets are read as they are, none is made empty for it, and each
  // record is given its completion in place rather than found by name.
  for (const command::FlagSet* set : {cmd.FlagsIfMade(), cmd.PersistentFlagsIfMade()}) {
    if (set == nullptr) continue;
    for (const auto& flag : set->InOrder()) {
      if (!flag->completion) flag->completion = flag->name == "region" ? regions : noFile;
    }
  }
}

void setArgsCompletion(Command& cmd) {
  // A group decides once its commands are there.
  if (cmd.ChildrenPending()) return;
  if (!cmd.validArgs.empty() || cmd.validArgsFunction) return;
  for (const auto& child : cmd.Commands()) {
    if (isAvailableChild(*child)) return;
  }
  // A leaf: offer the flags that can still be given.
  cmd.validArgsFunction = [](Command& c, const Args&, const std::string&) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto offer = [&](const command::FlagPtr& f) {
      if (!seen.insert(f->name).second) return;
      if (!f->changed || isRepeatable(*f)) out.push_back("--" + f->name);
    };
    for (const auto& f : c.LocalFlags().Sorted()) offer(f);
    for (const auto& f : c.InheritedFlags().Sorted()) offer(f);
    std::sort(out.begin(), out.end());
    return std::make_pair(out, static_cast<int>(command::ShellCompDirectiveNoFileComp));
  };
}

// What the passes keep between the tree built first and the groups built
// later.
struct PassState {
  bool running = false;
  // The help function each group with pending children had before the help
  // pass gave it its own: its commands keep that one, as they would have had
  // they been there.
  std::map<Command*, command::HelpFunc> keptHelp;
};

// All passes over top's tree, or, for a group that has just built its
// commands (entered), over the trees of its children plus what of the
// group's own passes waited for them.
void runPasses(Command& top, bool entered, PassState& st) {
  if (st.running) {
    TreeFatal("group " + q(top.CommandPath()) +
              " was built during the tree passes: it builds its commands on first entry, but a pass needed them");
  }
  st.running = true;
  auto walk = [&](const std::function<void(Command&)>& fn) {
    if (!entered) {
      command::WalkBuilt(top, fn);
      return;
    }
    std::vector<CommandPtr> children = top.BuiltCommands();  // a copy: passes change the list
    for (const auto& child : children) command::WalkBuilt(*child, fn);
  };
  Command* boundary = entered ? &top : nullptr;
  walk([boundary](Command& c) { addNonLocalAliases(c, boundary); });
  walk(AliasV1Commands);
  walk(FixAliases);
  walk(CheckDuplicates);
  if (entered) CheckDuplicates(top);
  walk(MaybeRemove);
  if (entered && !top.HasSubCommands()) {
    TreeFatal("group " + q(top.CommandPath()) + " builds its commands on first entry but ended up with none");
  }
  walk(SetPreAndPostRun);
  walk(WrapPositionalArgsFunc);
  walk(SetNoFileCompletionFunc);
  if (entered) top.AfterInit(setArgsCompletion);

  command::HelpFunc installed;
  if (entered) {
    if (auto it = st.keptHelp.find(&top); it != st.keptHelp.end()) {
      installed = top.GetHelpFunc();
      top.SetHelpFunc(it->second);
      st.keptHelp.erase(it);
    }
  }
  walk([&st](Command& cmd) {
    if (cmd.ChildrenPending()) st.keptHelp[&cmd] = cmd.GetHelpFunc();
    usage::SetHelpFunc(cmd);
  });
  if (installed) top.SetHelpFunc(installed);
  st.running = false;
}

}  // namespace

void SetNoFileCompletionFunc(Command& root) {
  // Lazily built commands get their completions once their flags exist.
  root.AfterInit([](Command& cmd) {
    setFlagCompletions(cmd);
    setArgsCompletion(cmd);
  });
}

void RunTreePasses(Command& root) {
  auto st = std::make_shared<PassState>();
  // Registered first, so that a group built during the passes is caught.
  root.OnChildrenBuilt([st](Command& group) { runPasses(group, true, *st); });
  runPasses(root, false, *st);
}

}  // namespace tarvix::cli
