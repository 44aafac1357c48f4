// The command-line framework: a tree of commands with persistent and local
// flags, hooks, positional-argument validators, help and shell completion.
// See docs/command-framework.md for the contract and the reasons behind it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/flags.h"

namespace tarvix::command {

class Command;
using CommandPtr = std::shared_ptr<Command>;
using Args = std::vector<std::string>;

using RunFunc = std::function<void(Command&, const Args&)>;
using RunEFunc = std::function<Error(Command&, const Args&)>;
using PositionalArgs = std::function<Error(Command&, const Args&)>;
using HelpFunc = std::function<void(Command&, const Args&)>;
using UsageFunc = std::function<Error(Command&)>;
using FlagErrorFunc = std::function<Error(Command&, const Error&)>;

// Shell completion directives (a bit set).
enum ShellCompDirective : int {
  ShellCompDirectiveDefault = 0,
  ShellCompDirectiveError = 1,
  ShellCompDirectiveNoSpace = 2,
  ShellCompDirectiveNoFileComp = 4,
  ShellCompDirectiveFilterFileExt = 8,
  ShellCompDirectiveFilterDirs = 16,
  ShellCompDirectiveKeepOrder = 32,
};
// Candidates are "value" or "value\tdescription".
using CompletionFunc =
    std::function<std::pair<std::vector<std::string>, int>(Command&, const Args& args, const std::string& toComplete)>;

inline constexpr const char* kShellCompRequestCmd = "__complete";
inline constexpr const char* kShellCompNoDescRequestCmd = "__completeNoDesc";

struct CompletionOptions {
  bool disableDefaultCmd = false;
  bool disableNoDescFlag = false;
  bool disableDescriptions = false;
  bool hiddenDefaultCmd = false;
};

// Built-in validators.
PositionalArgs NoArgs();         // "unknown command %q for %q"
PositionalArgs ArbitraryArgs();
PositionalArgs MinimumNArgs(int n);  // "requires at least %d arg(s), only received %d"
PositionalArgs MaximumNArgs(int n);  // "accepts at most %d arg(s), received %d"
PositionalArgs ExactArgs(int n);     // "accepts %d arg(s), received %d"
PositionalArgs RangeArgs(int min, int max);  // "accepts between %d and %d arg(s), received %d"
PositionalArgs OnlyValidArgs();      // "invalid argument %q for %q"
PositionalArgs MatchAll(std::vector<PositionalArgs> validators);

// The error returned by execution when help was requested (--help, or a
// command that cannot run). Execute() handles it by showing help.
Error ErrHelp();

// Completion helpers: offer nothing and no file names; offer fixed choices
// (filtered by the typed prefix) with a directive.
std::pair<std::vector<std::string>, int> NoFileCompletions(Command&, const Args&, const std::string&);
CompletionFunc FixedCompletions(std::vector<std::string> choices, int directive);
// A completion record that any number of flags can share, for
// Command::ShareFlagCompletion.
std::shared_ptr<FlagCompletion> NewFlagCompletion(CompletionFunc fn);
// "ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp", for messages.
std::string DirectiveNames(int directive);

// The process's arguments without the program name: what Execute() runs
// when SetArgs was not called. main() records them once at start.
void SetProcessArgs(int argc, const char* const* argv);
Args ProcessArgs();

// The flag annotation that MarkFlagRequired sets ("true").
inline constexpr const char* kRequiredFlagAnnotation = "command_required_flag";
// The flag annotation listing the mutually exclusive groups a flag is in.
inline constexpr const char* kMutuallyExclusiveAnnotation = "command_mutually_exclusive";

class Command : public std::enable_shared_from_this<Command> {
 public:
  static CommandPtr New() { return std::make_shared<Command>(); }

  // --- plain settings (set before execution) ---
  std::string use;  // "get [id]": the first word is the name
  std::vector<std::string> aliases;
  std::vector<std::string> suggestFor;
  std::string shortDesc;
  std::string longDesc;
  std::string example;
  std::vector<std::string> validArgs;
  CompletionFunc validArgsFunction;
  PositionalArgs args;  // none: any arguments are accepted
  std::vector<std::string> argAliases;
  std::string bashCompletionFunction;
  std::string deprecated;  // non-empty: deprecated with this message
  std::string version;
  std::string groupID;
  bool hidden = false;
  std::map<std::string, std::string> annotations;
  // Persistent flags of the ancestors that the command refuses (its
  // validator says why): help, completion and the documentation leave them
  // out of what it inherits, while parsing still knows them, so that the
  // refusal is the one the user reads.
  std::vector<std::string> refusedInheritedFlags;

  RunFunc persistentPreRun;
  RunEFunc persistentPreRunE;
  RunFunc preRun;
  RunEFunc preRunE;
  RunFunc run;
  RunEFunc runE;
  RunFunc postRun;
  RunEFunc postRunE;
  RunFunc persistentPostRun;
  RunEFunc persistentPostRunE;

  bool disableFlagParsing = false;
  bool unknownFlagsAllowed = false;  // unknown flags are skipped, not errors
  // The run takes its positional arguments as the bytes they are: they name
  // local files, or the run refuses what is not UTF-8 itself and says what
  // the argument is (a resource ID, a document at its line and column).
  // Otherwise an argument that is not UTF-8 is refused with the flags.
  bool rawArgs = false;
  // Whether the positional argument after those before it is a secret (a
  // property's value that is a key): a refusal of the word in its place,
  // by the flags or for its bytes, does not quote it. Unset: none is.
  std::function<bool(const Args& before)> secretArg;
  bool traverseChildren = false;
  bool silenceErrors = false;
  bool silenceUsage = false;
  bool disableSuggestions = false;
  bool disableFlagsInUseLine = false;
  bool disableAutoGenTag = false;
  CompletionOptions completionOptions;

  // --- tree ---
  void AddCommand(CommandPtr child);
  void AddCommands(std::initializer_list<CommandPtr> children);
  void RemoveCommand(Command* child);
  // Children sorted by name (the list is sorted in place on first use after
  // a change, as listing always shows them by name). Builds pending children.
  const std::vector<CommandPtr>& Commands();
  Command* Parent() const { return parent_; }
  Command* Root();
  bool HasParent() const { return parent_ != nullptr; }
  // True while children are pending too (see SetLazyChildren).
  bool HasSubCommands() const { return !children_.empty() || static_cast<bool>(lazyChildren_); }
  bool HasAvailableSubCommands();
  bool IsAvailableCommand();
  bool IsAdditionalHelpTopicCommand();
  bool Runnable() const { return static_cast<bool>(run) || static_cast<bool>(runE); }

  std::string Name() const;
  // The same without a copy: valid while use is unchanged.
  std::string_view NameView() const;
  std::string CommandPath() const;  // "tarvix compute instance"
  std::string UseLine();            // command path, use-line rest, "[flags]"
  std::string NameAndAliases() const;
  bool HasAlias(const std::string& s) const;
  // The name the command was invoked with (an alias, or the name).
  std::string CalledAs() const;

  // --- lazy building ---
  // fn completes the command (flags, heavy annotations) the first time
  // anything needs them: every flag accessor and EnsureInit() run it once,
  // so readers see the same command as if it had been built eagerly. A tree
  // of thousands of commands then costs only its cheap nodes at start-up.
  void SetLazyInit(std::function<void(Command&)> fn);
  // Runs the pending lazy initialisation, if any (then the AfterInit
  // functions, in registration order).
  void EnsureInit();
  // Whether the command has no initialisation pending.
  bool Initialized() const { return !lazyInit_ && !initRunning_; }
  // fn runs on the completed command: at once when nothing is pending, else
  // right after the lazy initialisation. Lets tree passes that change flags
  // apply to commands built later.
  void AfterInit(std::function<void(Command&)> fn);

  // --- lazily built children ---
  // fn adds the command's children the first time anything needs them:
  // listing them (Commands()), finding a word below the command, asking
  // whether one is available, completing or showing help. Children added
  // before stay; fn adds the rest. A command with children pending counts as
  // having some, so set this only on groups sure to end up with children. A
  // large tree then costs at start-up only the groups a run goes through.
  //
  // Once fn has run, the functions registered with OnChildrenBuilt on the
  // command and its ancestors run on it, the root's first, so that whatever
  // was done to the tree before can be done to the new part. A group built
  // while an enclosing group is being built is left to that group's
  // functions: they see the new part whole.
  void SetLazyChildren(std::function<void(Command&)> fn);
  bool ChildrenPending() const { return static_cast<bool>(lazyChildren_); }
  // Builds the pending children, if any.
  void EnsureChildren();
  // Builds every pending group of the tree below this command (the
  // readers of the whole tree: documentation, checks, tests).
  void EnsureAllChildren();
  // The children built so far, sorted by name; builds nothing.
  const std::vector<CommandPtr>& BuiltCommands();
  void OnChildrenBuilt(std::function<void(Command& group)> fn);

  // --- flags ---
  // All flags of the command: its local flags and, once it was parsed
  // (ParseFlags, execution, completion), the persistent flags of its own and
  // of its ancestors. LocalFlags/InheritedFlags do not change it.
  FlagSet& Flags();
  FlagSet& PersistentFlags();
  // The two sets as they are now, null where none was made yet: no pending
  // initialisation runs and no empty set is made, for a pass over every
  // command that only touches the flags it finds.
  FlagSet* FlagsIfMade() const { return flags_.get(); }
  FlagSet* PersistentFlagsIfMade() const { return pflags_.get(); }
  FlagSet LocalFlags();            // own flags, local and persistent
  FlagSet InheritedFlags();        // persistent flags of the ancestors, but the refused ones
  // The flags of those two sets in their order, without making the sets
  // (help reads a large generated command's flags this way).
  std::vector<FlagPtr> LocalFlagList();
  std::vector<FlagPtr> InheritedFlagList();
  // The same for a caller that holds LocalFlagList() already.
  std::vector<FlagPtr> InheritedFlagList(const std::vector<FlagPtr>& local);
  FlagSet NonInheritedFlags() { return LocalFlags(); }
  FlagSet LocalNonPersistentFlags();
  FlagPtr Flag(std::string_view name);  // looked up in all flags, inherited included
  bool HasAvailableFlags();
  bool HasAvailableLocalFlags();
  bool HasAvailableInheritedFlags();
  Error ParseFlags(const Args& args);
  Args FlagsArgs() { return Flags().Args(); }
  Error ValidateArgs(const Args& args);
  Error ValidateRequiredFlags();
  Error ValidateFlagGroups();
  Error MarkFlagRequired(std::string_view name);
  // Using more than one of these flags on one command line is rejected
  // before the run function. An unknown name aborts (a malformed tree).
  void MarkFlagsMutuallyExclusive(const std::vector<std::string>& names);
  Error RegisterFlagCompletionFunc(std::string_view flagName, CompletionFunc fn);
  CompletionFunc GetFlagCompletionFunc(std::string_view flagName);
  // Gives the flag a shared completion record unless it has a completion
  // already; an unknown flag is an error, as for RegisterFlagCompletionFunc.
  Error ShareFlagCompletion(std::string_view flagName, const std::shared_ptr<FlagCompletion>& completion);

  // --- help and errors ---
  void SetHelpFunc(HelpFunc fn) { helpFunc_ = std::move(fn); }
  HelpFunc GetHelpFunc();  // own, else the nearest ancestor's, else default
  void SetUsageFunc(UsageFunc fn) { usageFunc_ = std::move(fn); }
  UsageFunc GetUsageFunc();
  // The function is given every refusal of the command's flags: a flag that
  // does not parse, a required flag not given, and flags of one mutually
  // exclusive group given together.
  void SetFlagErrorFunc(FlagErrorFunc fn) { flagErrorFunc_ = std::move(fn); }
  FlagErrorFunc GetFlagErrorFunc();  // own, else inherited, else identity
  Error Help();   // calls the help function with no arguments
  Error Usage();  // calls the usage function
  std::string UsageString();
  void SetHelpCommand(CommandPtr cmd) { helpCommand_ = std::move(cmd); }
  void InitDefaultHelpCmd();
  void InitDefaultCompletionCmd();
  void InitDefaultHelpFlag();
  std::string ErrPrefix() const { return "Error:"; }

  // --- streams ---
  void SetOut(std::shared_ptr<io::Writer> w) { out_ = std::move(w); }
  // The output stream set here; null when it is inherited.
  const std::shared_ptr<io::Writer>& OwnOut() const { return out_; }
  void SetErr(std::shared_ptr<io::Writer> w) { err_ = std::move(w); }
  void SetIn(std::shared_ptr<io::Reader> r) { in_ = std::move(r); }
  // Own stream, else the nearest ancestor's, else the process's.
  std::shared_ptr<io::Writer> OutOrStdout();
  std::shared_ptr<io::Writer> ErrOrStderr();
  // The process's standard input is the one buffered reader that every
  // command shares, so that each question reads only its own answer.
  std::shared_ptr<io::Reader> InOrStdin();
  // The output stream when one is set (here or above), else standard error:
  // where usage and the framework's notices go.
  std::shared_ptr<io::Writer> OutOrStderr();
  // Print/Println write to OutOrStderr() (messages, not results: results go
  // to OutOrStdout()); PrintErr/PrintErrln to ErrOrStderr(). Write errors are
  // ignored here (callers that care write directly).
  void Print(std::string_view s);
  void Println(std::string_view s);
  void PrintErr(std::string_view s);
  void PrintErrln(std::string_view s);

  // --- context ---
  const Context& GetContext() const { return ctx_; }
  // Whether a context was set here (by SetContext or an execution through
  // this command); GetContext() is empty otherwise.
  bool HasContext() const { return ctxSet_; }
  void SetContext(Context ctx) {
    ctx_ = std::move(ctx);
    ctxSet_ = true;
  }

  // --- finding and executing ---
  // The deepest command whose name words (names or aliases) the arguments
  // name, starting here, and the arguments left when those words are taken
  // out (flags and their values keep their order). Unknown words under the
  // root give "unknown command %q for %q" with suggestions.
  std::tuple<Command*, Args, Error> Find(const Args& args);
  std::tuple<Command*, Args, Error> Traverse(const Args& args);
  // The arguments to execute with (default: the process arguments).
  void SetArgs(Args args) { args_ = std::move(args); argsSet_ = true; }
  // Executes the command that the arguments name, with ctx as the context of
  // every command on the way. Returns the executed command and its error.
  std::pair<Command*, Error> ExecuteContextC(const Context& ctx);
  Error Execute();

  // Suggestions for an unknown word among the children.
  std::vector<std::string> SuggestionsFor(const std::string& typed);

  // Shell completion scripts.
  Error GenBashCompletion(io::Writer& out, bool includeDesc);
  Error GenZshCompletion(io::Writer& out, bool includeDesc);
  Error GenFishCompletion(io::Writer& out, bool includeDesc);
  Error GenPowerShellCompletion(io::Writer& out, bool includeDesc);

  // Process-wide initializers: run after a command was found and its flags
  // parsed, before its validator and hooks; not for help requests, commands
  // that cannot run, or after a flag error.
  static void OnInitialize(std::function<void()> fn);
  static void ResetInitializersForTest();

 private:
  friend class CompletionEngine;

  Error execute(const Args& args);
  Command* findNext(std::string_view word);
  Args stripFlags(const Args& args);
  Args argsMinusFirstX(const Args& args, std::string_view x);
  void mergePersistentFlags();
  FlagPtr inheritedLookup(std::string_view name);
  // The flags this command's own and persistent flags are not, as
  // LocalFlagList keeps them: those inheritedLookup finds for their names.
  std::vector<const FlagPtr*> ownNotInherited();
  void sortIfNeeded();
  void initDefaultCompletionCmd(const Args& args);
  void initCompleteCmd(const Args& args);
  void initDefaultVersionFlag();

  Command* parent_ = nullptr;
  std::vector<CommandPtr> children_;
  bool childrenSorted_ = true;
  std::function<void(Command&)> lazyChildren_;
  bool childrenBuilding_ = false;
  std::vector<std::function<void(Command&)>> childrenBuilt_;
  std::unique_ptr<FlagSet> flags_;
  std::unique_ptr<FlagSet> pflags_;
  // The stamps of flags_ and of the persistent sets up the chain (this
  // command's first, 0 for none) right after the last merge of them.
  std::vector<uint64_t> mergedStamps_;
  std::function<void(Command&)> lazyInit_;
  std::vector<std::function<void(Command&)>> afterInit_;
  bool initRunning_ = false;
  HelpFunc helpFunc_;
  UsageFunc usageFunc_;
  FlagErrorFunc flagErrorFunc_;
  CommandPtr helpCommand_;
  std::shared_ptr<io::Writer> out_, err_;
  std::shared_ptr<io::Reader> in_;
  Context ctx_;
  bool ctxSet_ = false;
  Args args_;
  bool argsSet_ = false;
  std::string commandCalledAs_;
  bool called_ = false;
};

// Applies fn to cmd and every built command below it, children (in name
// order) before their parent, building nothing: a group with children
// pending is visited but not entered. Children added to a command while it
// is walked are not visited; removed ones still are.
void WalkBuilt(Command& cmd, const std::function<void(Command&)>& fn);

// Applies fn, children first, to every command of root's tree built so far,
// and later to the commands below each group as its pending children are
// built (the group itself was visited before). For the once-per-command
// steps that must reach a tree built on demand.
void VisitTree(Command& root, std::function<void(Command&)> fn);

}  // namespace tarvix::command
