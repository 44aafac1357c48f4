// Shell completion: the hidden request commands that the shell scripts call,
// the flag value completions, and the `completion` command that prints the
// scripts.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/text/strings.h"
#include "cli/command/command.h"
#include "cli/command/internal.h"
#include "cli/command/quote.h"

namespace tarvix::command {

// Works out what a shell may offer for a half-typed command line and builds the commands that
// print the completion scripts. A hidden request command is attached to the root while it is being
// called; its body resolves the target command from the earlier words, parses their flags, gathers
// candidates and writes them one per line, followed by a numeric directive. Flag value functions
// hang on the flag itself through this struct, so registration and lookup meet there. The order
// matters: the flag awaiting a value is taken off before parsing, and the exclusion and
// already-given checks rely on the parse having marked flags as changed.
struct FlagCompletion {
  CompletionFunc fn;
};

namespace {

using Candidates = std::pair<std::vector<std::string>, int>;


// A bare "-" and a bare "--" are not flags here: "-f" passes on the second test and "--x" on the
// first, while "--" is too short for the first and has a second dash for the other.
bool isFlagArg(std::string_view a) {
  return (a.size() >= 3 && text::HasPrefix(a, "--")) || (a.size() >= 2 && a[0] == '-' && a[1] != '-');
}

// The flag named in a completion line: a long name, or a shorthand looked up
// among the command's own flags and then the inherited ones.
FlagPtr findFlag(Command& cmd, std::string name) {
  // A one-character name is treated as a shorthand and replaced by the flag's long name, so the
  // lookup at the end works with long names in both cases.
  if (name.size() == 1) {
    FlagPtr f = cmd.Flags().ShorthandLookup(name);
    if (!f) f = cmd.InheritedFlags().ShorthandLookup(name);
    if (!f) return nullptr;
    name = f->name;
  }
  return cmd.Flag(name);
}

// Gives up to two entries, each a name, a tab and the usage text; run() cuts at the tab when
// descriptions are not wanted. For "-" a flag with a shorthand yields both "--full" and "-F", for
// "--f" just the long form. Hidden flags yield nothing, which is what hideExcludedFlags relies on.
std::vector<std::string> flagNameCompletions(const Flag& f, const std::string& toComplete) {
  std::vector<std::string> out;
  if (f.hidden || !f.deprecated.empty()) return out;
  std::string longName = "--" + f.name;
  if (text::HasPrefix(longName, toComplete)) out.push_back(longName + "\t" + f.usage);
  std::string shortName = "-" + f.shorthand;
  if (!f.shorthand.empty() && text::HasPrefix(shortName, toComplete)) out.push_back(shortName + "\t" + f.usage);
  return out;
}

// Required flags not given yet come first when completing flag names.
std::vector<std::string> requiredFlagCompletions(Command& cmd, const std::string& toComplete) {
  std::vector<std::string> out;
  auto visit = [&](const FlagPtr& f) {
    auto it = f->annotations.find(kRequiredFlagAnnotation);
    // A required flag drops out once the line has set it, so this gives the right answer only
    // after ParseFlags has run on the command.
    if (it != f->annotations.end() && !it->second.empty() && it->second[0] == "true" && !f->changed) {
      auto names = flagNameCompletions(*f, toComplete);
      out.insert(out.end(), names.begin(), names.end());
    }
  };
  cmd.InheritedFlags().VisitAll(visit);
  cmd.NonInheritedFlags().VisitAll(visit);
  return out;
}

// Members of a mutually exclusive group are not offered once another member
// is on the line.
void hideExcludedFlags(Command& cmd) {
  // The hidden mark is set on the flags themselves and is not undone here, so it outlasts this
  // call.
  FlagSet& fs = cmd.Flags();
  std::set<std::string> usedGroups;
  fs.VisitAll([&](const FlagPtr& f) {
    auto it = f->annotations.find(kMutuallyExclusiveAnnotation);
    // One annotation entry stands for one group, written as the member names separated by spaces.
    // The set keeps a group shared by several given flags from being walked twice.
    if (f->changed && it != f->annotations.end()) usedGroups.insert(it->second.begin(), it->second.end());
  });
  for (const std::string& group : usedGroups) {
    size_t start = 0;
    // Splits the group at spaces. For "json yaml", of length 9, the first pass takes 0 to 4 and
    // moves start to 5; the second finds no space, takes 5 to 9 and moves start to 10, which ends
    // the loop.
    while (start <= group.size()) {
      size_t end = group.find(' ', start);
      if (end == std::string::npos) end = group.size();
      FlagPtr f = fs.Lookup(std::string_view(group).substr(start, end - start));
      // The member already on the line stays visible, so a repeatable flag can still be offered
      // again.
      if (f && !f->changed) f->hidden = true;
      start = end + 1;
    }
  }
}

}  // namespace

class CompletionEngine {
 public:
  // cmd does not own the command; run() writes the answer to its streams. A set err is reported,
  // but the directive still goes to the shell.
  struct Result {
    Command* cmd;
    std::vector<std::string> candidates;
    int directive;
    Error err;
  };

  // Which flag's value is being completed, if any, and the words left to
  // parse. Mirrors how the parser reads "--flag value", "--flag=value",
  // "-f value" and "-abf=value".
  struct FlagTarget {
    FlagPtr flag;
    Args args;
    std::string toComplete;
    Error err;
    bool unknownFlag = false;
  };

  // Starts from "no flag value": flag is null, the words are untouched and the whole last word is
  // to be completed. Returning early with t keeps that answer. It must run before the flags are
  // parsed, because it may remove a word that the parser would reject.
  static FlagTarget flagTarget(Command& cmd, const Args& args, const std::string& lastArg) {
    FlagTarget t{nullptr, args, lastArg, nullptr};
    if (cmd.disableFlagParsing) return t;
    std::string flagName;
    bool withEqual = false;
    if (!lastArg.empty() && lastArg[0] == '-') {
      size_t eq = lastArg.find('=');
      if (eq == std::string::npos) return t;  // completing a flag name
      // "--format=js" has its "=" at 8, so the six characters from 2 give "format" and "js" is
      // left to complete. In "-abf=js" the character just before the "=" gives "f", the last
      // shorthand of the cluster.
      flagName = text::HasPrefix(lastArg, "--") ? lastArg.substr(2, eq - 2) : lastArg.substr(eq - 1, 1);
      t.toComplete = lastArg.substr(eq + 1);
      withEqual = true;
    }
    if (flagName.empty() && !args.empty()) {
      const std::string& prev = args.back();
      // A previous word holding "=" already carries its value, so the current word is not taken as
      // belonging to it. For a cluster such as "-abf" the last letter is the one that can still
      // take a value.
      if (isFlagArg(prev) && prev.find('=') == std::string::npos) {
        flagName = text::HasPrefix(prev, "--") ? prev.substr(2) : prev.substr(prev.size() - 1);
        t.args.pop_back();  // an incomplete value must not fail the parse
      }
    }
    if (flagName.empty()) return t;
    FlagPtr flag = findFlag(cmd, flagName);
    // The words are put back as they were because the unknown flag may stand after "--", where it
    // is a plain argument. That is known only after parsing, so the error is handed over together
    // with unknownFlag and the caller decides.
    if (!flag) {
      t.args = args;
      t.toComplete = lastArg;
      t.unknownFlag = true;
      t.err = errors::New(fmt::format("Subcommand '{}' does not support flag '{}'", cmd.Name(), flagName));
      return t;
    }
    // A flag with such a default can stand alone, so the next word is not its value. With "=", as
    // in "--debug=", the value is still completed.
    if (!withEqual && !flag->noOptDefVal.empty()) {
      // A bool before the word: the word is an argument, not its value.
      t.args = args;
      return t;
    }
    t.flag = flag;
    return t;
  }

  static Result complete(Command& requestCmd, const Args& args) {
    // Needs at least one word, which the argument check of the request command ensures. The last
    // word is the one being completed and may be empty, when the cursor stands after a space.
    const std::string toComplete0 = args.back();
    // The unfinished word takes no part in finding the command; a partial "inst" or "ge" would
    // otherwise be looked up as if it were complete.
    const Args trimmed(args.begin(), args.end() - 1);
    Command* root = requestCmd.Root();
    Command* finalCmd = nullptr;
    Args finalArgs;
    Error err;
    if (root->traverseChildren) {
      std::tie(finalCmd, finalArgs, err) = root->Traverse(trimmed);
    } else {
      // A root whose only child is this request takes arguments; without
      // the request it is that command again.
      CommandPtr self;
      // self keeps the request command alive while the root does not hold it, since this code is
      // running on its behalf. It is added back before the error check, so a failed lookup
      // restores the tree too.
      if (root->Commands().size() == 1) {
        self = requestCmd.shared_from_this();
        root->RemoveCommand(&requestCmd);
      }
      std::tie(finalCmd, finalArgs, err) = root->Find(trimmed);
      if (self) root->AddCommand(self);
    }
    if (err || !finalCmd) {
      return {&requestCmd, {}, ShellCompDirectiveDefault,
              errors::New(fmt::format("unable to find a command for arguments: {}", BracketList(trimmed)))};
    }
    // Completion functions receive finalCmd, so they see the context the request was started with.
    finalCmd->SetContext(requestCmd.GetContext());
    // The command is complete only with its children: whatever runs when
    // they are built may settle how its arguments complete.
    finalCmd->EnsureChildren();
    // These flags must exist before parsing, or a "--help" on the line could fail as unknown, and
    // before the names are gathered, or they would not be offered.
    if (!finalCmd->disableFlagParsing) {
      finalCmd->InitDefaultHelpFlag();
      finalCmd->initDefaultVersionFlag();
    }

    FlagTarget target = flagTarget(*finalCmd, finalArgs, toComplete0);
    finalArgs = target.args;
    const std::string toComplete = target.toComplete;
    // Notices of deprecated flags must not mix with the candidates.
    FlagSet& fs = finalCmd->Flags();
    // The previous handler is put back before perr is examined, so the error return leaves it
    // restored as well.
    auto savedNotice = fs.notice;
    fs.notice = [finalCmd](const std::string& line) { finalCmd->PrintErrln(line); };
    Error perr = finalCmd->ParseFlags(finalArgs);
    fs.notice = savedNotice;
    if (perr) {
      return {finalCmd, {}, ShellCompDirectiveDefault,
              errors::New(fmt::format("Error while parsing flags from args {}: {}", BracketList(finalArgs),
                                      perr.Message()))};
    }
    // After "--" every word is an argument: no flag names or values.
    const bool flagCompletion = finalCmd->disableFlagParsing || finalCmd->Flags().ArgsLenAtDash() < 0;
    // For the words "-- --foo x" the flag lookup reports --foo as unknown, yet after the dash it
    // is an ordinary argument, so that error is dropped. Without the dash it ends the request.
    if (target.err && !(target.unknownFlag && !flagCompletion)) {
      return {finalCmd, {}, ShellCompDirectiveDefault, target.err};
    }
    // Once help or version is asked for, nothing else on the line matters, so no candidates and no
    // files are offered. The type test leaves alone a command's own flag of that name that is not
    // a bool.
    for (const char* name : {"help", "version"}) {
      FlagPtr f = finalCmd->Flags().Lookup(name);
      if (f && f->changed && f->value->Type() == "bool" && f->value->String() == "true") {
        return {finalCmd, {}, ShellCompDirectiveNoFileComp, nullptr};
      }
    }
    // From here on finalArgs holds the positional arguments without flags. A command that parses
    // its own flags keeps the raw words.
    if (!finalCmd->disableFlagParsing) finalArgs = finalCmd->Flags().Args();

    std::vector<std::string> out;
    int directive = ShellCompDirectiveDefault;
    // Has to follow ParseFlags, which marks the flags given, and precede the name listing below,
    // which skips hidden ones.
    hideExcludedFlags(*finalCmd);
    if (!target.flag && !toComplete.empty() && toComplete[0] == '-' && toComplete.find('=') == std::string::npos &&
        flagCompletion) {
      // While required flags are missing and match the typed prefix, they are the whole offer;
      // other flags appear when this list comes back empty.
      out = requiredFlagCompletions(*finalCmd, toComplete);
      if (out.empty()) {
        auto visit = [&](const FlagPtr& f) {
          const std::string type = f->value->Type();
          // Flags already given come again only when they can repeat.
          if (!f->changed || type.find("Slice") != std::string::npos || type.find("Array") != std::string::npos ||
              type == "stringToString") {
            auto names = flagNameCompletions(*f, toComplete);
            out.insert(out.end(), names.begin(), names.end());
          }
        };
        finalCmd->InheritedFlags().VisitAll(visit);
        finalCmd->NonInheritedFlags().VisitAll(visit);
      }
      directive = ShellCompDirectiveNoFileComp;
      // The description is cut off before the last character is checked. When the single
      // candidate's name ends in "=", the value follows directly, so the shell must not add a
      // space.
      if (out.size() == 1 && !out[0].empty() && out[0].substr(0, out[0].find('\t')).back() == '=') {
        directive = ShellCompDirectiveNoSpace;
      }
      // A command that parses its own flags goes on to its validArgsFunction, which can add names
      // this code does not know of.
      if (!finalCmd->disableFlagParsing) return {finalCmd, out, directive, nullptr};
    } else if (!target.flag) {
      // Without traversal, a local flag already given ties the line to this command, so its
      // subcommands are no longer offered. With traversal the value stays false and they are.
      bool localFlagGiven = false;
      if (!root->traverseChildren) {
        FlagSet localOnly = finalCmd->LocalNonPersistentFlags();
        for (const FlagPtr& f : localOnly.InOrder()) localFlagGiven = localFlagGiven || f->changed;
      }
      // A subcommand can only be the first argument, so the names stop once one is present.
      if (finalArgs.empty() && !localFlagGiven) {
        for (const CommandPtr& sub : finalCmd->Commands()) {
          if (sub->IsAvailableCommand() || sub == finalCmd->helpCommand_) {
            if (text::HasPrefix(sub->Name(), toComplete)) out.push_back(sub->Name() + "\t" + sub->shortDesc);
            // Set for an available subcommand even if its name does not match, so a mistyped name
            // does not fall back to listing files.
            directive = ShellCompDirectiveNoFileComp;
          }
        }
      }
      // With an empty word the prefix test passes for any name, so missing required flags show up
      // beside the subcommands; a word such as "ge" matches none, as flag names begin with a dash.
      auto required = requiredFlagCompletions(*finalCmd, toComplete);
      out.insert(out.end(), required.begin(), required.end());
      // A fixed list covers the first argument alone, and aliases are tried only when nothing
      // gathered so far matches. The return below means validArgsFunction is not consulted for a
      // command that has such a list.
      if (!finalCmd->validArgs.empty()) {
        if (finalArgs.empty()) {
          for (const std::string& v : finalCmd->validArgs) {
            if (text::HasPrefix(v, toComplete)) out.push_back(v);
          }
          directive = ShellCompDirectiveNoFileComp;
          if (out.empty()) {
            for (const std::string& a : finalCmd->argAliases) {
              if (text::HasPrefix(a, toComplete)) out.push_back(a);
            }
          }
        }
        return {finalCmd, out, directive, nullptr};
      }
    }

    CompletionFunc fn;
    // A flag without a completion function leaves fn empty, and the default directive then lets
    // the shell do its own completion. After "--" the word counts as an argument, so the command's
    // function is used instead.
    if (target.flag && flagCompletion) {
      if (target.flag->completion) fn = target.flag->completion->fn;
    } else {
      fn = finalCmd->validArgsFunction;
    }
    // The function's candidates are added to those already found, but its directive replaces the
    // earlier one, including a no-files directive set for subcommands.
    if (fn) {
      auto [more, d] = fn(*finalCmd, finalArgs, toComplete);
      out.insert(out.end(), more.begin(), more.end());
      directive = d;
    }
    return {finalCmd, out, directive, nullptr};
  }

  // The body of the hidden request commands.
  static void run(Command& cmd, const Args& args) {
    // An error goes to the error stream and does not stop the output: the directive line is still
    // written, so the calling script has something to read.
    Result r = complete(cmd, args);
    if (r.err) cmd.PrintErr("[Error] " + r.err.Message() + "\n");
    // Both request names share this body; the name the command was called by decides whether
    // descriptions are kept.
    const bool noDescriptions = cmd.CalledAs() == kShellCompNoDescRequestCmd;
    std::string text;
    for (std::string c : r.candidates) {
      if (noDescriptions) c = c.substr(0, c.find('\t'));
      c = c.substr(0, c.find('\n'));  // one line per candidate, whatever a description holds
      size_t b = c.find_first_not_of(" \t\r");
      size_t e = c.find_last_not_of(" \t\r");
      // Trimming also removes the tab left by an empty description: "list\t" becomes "list". A
      // candidate of nothing but blanks becomes an empty line.
      c = b == std::string::npos ? "" : c.substr(b, e - b + 1);
      text += c + "\n";
    }
    text += fmt::format(":{}\n", r.directive);
    (void)r.cmd->OutOrStdout()->Write(text);
    (void)r.cmd->ErrOrStderr()->Write("Completion ended with directive: " + DirectiveNames(r.directive) + "\n");
  }
};

// For commands without arguments: there is nothing to offer, and the directive also keeps the
// shell from suggesting file names.
std::pair<std::vector<std::string>, int> NoFileCompletions(Command&, const Args&, const std::string&) {
  return {{}, ShellCompDirectiveNoFileComp};
}

// The returned function owns its copy of the choices, so it can outlive the caller. The directive
// is returned even when no choice matches the prefix.
CompletionFunc FixedCompletions(std::vector<std::string> choices, int directive) {
  return [choices = std::move(choices), directive](Command&, const Args&, const std::string& toComplete) {
    std::pair<std::vector<std::string>, int> out{{}, directive};
    for (const std::string& c : choices) {
      if (text::HasPrefix(c, toComplete)) out.first.push_back(c);
    }
    return out;
  };
}

// Values outside 0 to 63 give an error text. Within the range the bits are tested one by one and
// the names joined in table order; zero matches no bit and is reported as the default.
std::string DirectiveNames(int d) {
  if (d < 0 || d >= 64) return fmt::format("ERROR: unexpected ShellCompDirective value: {}", d);
  static const std::pair<int, const char*> kNames[] = {
      {ShellCompDirectiveError, "ShellCompDirectiveError"},
      {ShellCompDirectiveNoSpace, "ShellCompDirectiveNoSpace"},
      {ShellCompDirectiveNoFileComp, "ShellCompDirectiveNoFileComp"},
      {ShellCompDirectiveFilterFileExt, "ShellCompDirectiveFilterFileExt"},
      {ShellCompDirectiveFilterDirs, "ShellCompDirectiveFilterDirs"},
      {ShellCompDirectiveKeepOrder, "ShellCompDirectiveKeepOrder"},
  };
  std::vector<std::string> names;
  for (const auto& [bit, name] : kNames) {
    if (d & bit) names.emplace_back(name);
  }
  if (names.empty()) return "ShellCompDirectiveDefault";
  return fmt::format("{}", fmt::join(names, ", "));
}

// The function is stored on the flag, not on this command, so another command that resolves to the
// same flag object finds it too. A second registration is refused and leaves the first in place.
Error Command::RegisterFlagCompletionFunc(std::string_view flagName, CompletionFunc fn) {
  FlagPtr f = Flag(flagName);
  if (!f) return errors::New(fmt::format("flag '{}' does not exist", flagName));
  if (f->completion) return errors::New(fmt::format("RegisterFlagCompletionFunc: flag '{}' already registered", flagName));
  f->completion = std::make_shared<FlagCompletion>(FlagCompletion{std::move(fn)});
  return nullptr;
}

// Wraps a function without tying it to a flag, so that ShareFlagCompletion can give one object to
// several flags.
std::shared_ptr<FlagCompletion> NewFlagCompletion(CompletionFunc fn) {
  return std::make_shared<FlagCompletion>(FlagCompletion{std::move(fn)});
}

// Unlike RegisterFlagCompletionFunc, this keeps an existing completion and still reports success;
// an error means only that the flag was not found.
Error Command::ShareFlagCompletion(std::string_view flagName, const std::shared_ptr<FlagCompletion>& completion) {
  FlagPtr f = Flag(flagName);
  if (!f) return errors::New(fmt::format("flag '{}' does not exist", flagName));
  if (!f->completion) f->completion = completion;
  return nullptr;
}

// Returns an empty function both for an unknown flag and for one without completion, so test the
// result before calling it.
CompletionFunc Command::GetFlagCompletionFunc(std::string_view flagName) {
  FlagPtr f = Flag(flagName);
  if (!f || !f->completion) return nullptr;
  return f->completion->fn;
}

void Command::initCompleteCmd(const Args& args) {
  auto complete = Command::New();
  complete->use = std::string(kShellCompRequestCmd) + " [command-line]";
  complete->aliases = {kShellCompNoDescRequestCmd};
  complete->disableFlagsInUseLine = true;
  complete->hidden = true;
  // The words belong to the command line being completed; parsed here, its flags would be taken
  // for flags of this command.
  complete->disableFlagParsing = true;
  // complete() reads the last word without checking, so an empty list must be turned away first.
  complete->args = MinimumNArgs(1);
  complete->shortDesc = "Request shell completion choices for the specified command-line";
  complete->longDesc = fmt::format(
      "{} is the command that the shell completion scripts call\nto get the choices for a command line.",
      kShellCompRequestCmd);
  complete->run = CompletionEngine::run;
  AddCommand(complete);
  // Only present while it is being called: a root without children must
  // stay a command that takes arguments.
  auto [sub, rest, err] = Find(args);
  // Find can only resolve the request once it has been added, hence adding first and removing
  // afterwards. A failed lookup removes it as well.
  if (err || sub != complete.get()) RemoveCommand(complete.get());
}

// Arguments set on the command win over those of the process, even when the list set is empty.
void Command::InitDefaultCompletionCmd() { initDefaultCompletionCmd(argsSet_ ? args_ : ProcessArgs()); }

void Command::initDefaultCompletionCmd(const Args& args) {
  if (completionOptions.disableDefaultCmd) return;
  // Children built on demand must be there first, or a `completion` command of the program's own
  // would be missed and a second one added.
  EnsureChildren();
  for (const CommandPtr& c : children_) {
    if (c->NameView() == "completion" || c->HasAlias("completion")) return;
  }
  // The flag would have no effect when descriptions are already switched off, so it is left out
  // then too.
  const bool haveNoDescFlag = !completionOptions.disableNoDescFlag && !completionOptions.disableDescriptions;
  bool hasSubCommands = false;
  // Help and the request command do not count as real subcommands. The count is taken before
  // `completion` is added, which would otherwise count itself.
  for (const CommandPtr& c : children_) {
    if (c->NameView() != kShellCompRequestCmd && c != helpCommand_) hasSubCommands = true;
  }
  const std::string root = Name();
  auto completion = Command::New();
  completion->use = "completion";
  completion->shortDesc = "Generate the autocompletion script for the specified shell";
  completion->longDesc = fmt::format(
      "Generate the autocompletion script of {} for the specified shell.\n"
      "See the help of each subcommand for how to load the script.\n",
      root);
  completion->args = NoArgs();
  completion->validArgsFunction = NoFileCompletions;
  completion->hidden = completionOptions.hiddenDefaultCmd;
  AddCommand(completion);

  if (!hasSubCommands) {
    // The only child would turn a root that takes arguments into a group:
    // keep it only when it is what the arguments call (or complete).
    auto [sub, rest, err] = Find(args);
    bool called = !err && sub->Name() == "completion";
    // More than one word is needed because the last is still being typed: "completion" alone is an
    // unfinished word, while "completion" followed by an empty word asks for its subcommands.
    bool completing = !err && sub->Name() == kShellCompRequestCmd && rest.size() > 1 && rest[0] == "completion";
    if (!called && !completing) {
      RemoveCommand(completion.get());
      return;
    }
  }

  // howToLoad is a format string in which {0} becomes the root's name, so a literal brace in it
  // must be doubled. The bool passed to gen says whether the script includes descriptions.
  struct Shell {
    const char* name;
    const char* howToLoad;
    Error (Command::*gen)(io::Writer&, bool);
  };
  const Shell shells[] = {
      {"bash",
       "This script needs bash 4.1 or later.\n\n"
       "To load completions in your current shell session:\n\n"
       "\tsource <({0} completion bash)\n\n"
       "To load completions for every new session, write the script to a file\n"
       "that your ~/.bashrc sources, for example:\n\n"
       "\t{0} completion bash > ~/.local/share/bash-completion/completions/{0}\n",
       &Command::GenBashCompletion},
      {"zsh",
       "If shell completion is not already enabled in your environment, enable it\n"
       "once by adding this line to ~/.zshrc:\n\n"
       "\tautoload -U compinit; compinit\n\n"
       "To load completions in your current shell session:\n\n"
       "\tsource <({0} completion zsh)\n\n"
       "To load completions for every new session, write the script to a file\n"
       "named _{0} in a directory of your $fpath.\n",
       &Command::GenZshCompletion},
      {"fish",
       "To load completions in your current shell session:\n\n"
       "\t{0} completion fish | source\n\n"
       "To load completions for every new session:\n\n"
       "\t{0} completion fish > ~/.config/fish/completions/{0}.fish\n",
       &Command::GenFishCompletion},
      {"powershell",
       "To load completions in your current shell session:\n\n"
       "\t{0} completion powershell | Out-String | Invoke-Expression\n\n"
       "To load completions for every new session, add the output of the above\n"
       "command to your PowerShell profile.\n",
       &Command::GenPowerShellCompletion},
  };
  for (const Shell& shell : shells) {
    auto sub = Command::New();
    sub->use = shell.name;
    sub->shortDesc = fmt::format("Generate the autocompletion script for {}", shell.name);
    // The text comes from the table at run time, so fmt::runtime is needed to skip the
    // compile-time format check. For a root named "tarvix" the bash line reads "source <(tarvix
    // completion bash)".
    sub->longDesc = fmt::format("Generate the autocompletion script for the {} shell.\n\n", shell.name) +
                    fmt::format(fmt::runtime(shell.howToLoad), root);
    sub->args = NoArgs();
    sub->disableFlagsInUseLine = true;
    sub->validArgsFunction = NoFileCompletions;
    // One bool per shell, shared by the flag that writes it and the function that reads it.
    // Without the flag it keeps the value of the option.
    auto noDesc = std::make_shared<bool>(completionOptions.disableDescriptions);
    if (haveNoDescFlag) {
      // The value lives as long as the run function below, which holds it.
      sub->Flags().Var(NewBoolValue(noDesc.get()), "no-descriptions", "", "disable completion descriptions");
    }
    auto gen = shell.gen;
    // The script is generated for the root of the tree, not for this subcommand. The stored value
    // means "no descriptions" while the generator expects the opposite, hence the negation.
    sub->runE = [gen, noDesc](Command& c, const Args&) -> Error {
      return (c.Root()->*gen)(*c.OutOrStdout(), !*noDesc);
    };
    completion->AddCommand(sub);
  }
}

}  // namespace tarvix::command
