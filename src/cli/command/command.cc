/*
 * Runs a program built as a tree of commands: it finds the command that the words of a command
 * line name, parses its flags, checks its arguments and calls its hooks. ExecuteContextC drives
 * this from the root through Find or Traverse, then execute. Parents own their children and
 * children point back with parent_, which is how persistent flags, streams and persistent hooks
 * are found up the chain. Children and flags can both be built lazily, so the accessors trigger
 * pending builders before they read. A mutex guards the process-wide argument list and
 * initializers; the tree itself has no lock.
 */
#include "cli/command/command.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>

#include "base/editdistance/editdistance.h"
#include "base/io/io.h"
#include "base/iobuf/buffered_reader.h"
#include "base/text/strings.h"
#include "cli/command/internal.h"
#include "base/text/quote.h"
#include "base/text/utf8.h"
#include "cli/command/quote.h"
#include "base/secrets/secret_registry.h"

namespace tarvix::command {
namespace {

// All fields are guarded by mu. argsRecorded tells an empty command line apart from one that has
// not been read yet.
struct ProcessState {
  std::mutex mu;
  std::vector<std::function<void()>> initializers;
  bool argsRecorded = false;
  Args args;
};

ProcessState& processState() {
  static ProcessState* state = new ProcessState();  // never destroyed: used until exit
  return *state;
}

// Goes by the value's text, so a flag without a value object counts as false.
bool boolFlagValue(const Flag& f) { return f.value && f.value->String() == "true"; }

// An unknown name gives false, the same answer as a known flag that needs a value. takesNextWord
// relies on that.
bool hasNoOptDefVal(std::string_view name, const FlagSet& fs) {
  FlagPtr f = fs.Lookup(name);
  return f && !f->noOptDefVal.empty();
}

bool shortHasNoOptDefVal(std::string_view name, const FlagSet& fs) {
  if (name.empty()) return false;
  // Looks at the first byte alone, as shorthands are one character long.
  FlagPtr f = fs.ShorthandLookup(name.substr(0, 1));
  return f && !f->noOptDefVal.empty();
}

bool contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// A word that takes the following word as its value: "--name" or "-n" of a
// flag whose bare form is not enough (unknown long flags are assumed to).
bool takesNextWord(std::string_view s, const FlagSet& fs) {
  // With a flag "name" that needs a value, "--name" takes the next word and "--name=x" does not. A
  // bare "--" would also come out true here, so callers test for it first.
  if (text::HasPrefix(s, "--") && !contains(s, '=') && !hasNoOptDefVal(s.substr(2), fs)) return true;
  // The size test limits this to a lone shorthand: "-n" may take the next word, while "-n5"
  // already carries its value and "-" is no flag.
  return text::HasPrefix(s, "-") && !contains(s, '=') && s.size() == 2 && !shortHasNoOptDefVal(s.substr(1), fs);
}

}  // namespace

// ---------------------------------------------------------------- process

void AbortMalformed(const std::string& message) {
  (void)io::Stderr()->Write(message + "\n");
  // Callers carry on as if the check had passed, as AddCommand does when it dereferences child, so
  // this function must not return.
  std::abort();
}

// One shared error, so that ExecuteContextC can recognise a request for help with errors::Is and
// show the help text instead of reporting a failure.
Error ErrHelp() {
  static const Error err = errors::New("help requested");
  return err;
}

// Skips argv[0], the program name. The list counts as recorded even when it is empty, which keeps
// ProcessArgs from reading the system's copy.
void SetProcessArgs(int argc, const char* const* argv) {
  ProcessState& st = processState();
  std::lock_guard<std::mutex> lock(st.mu);
  st.args.clear();
  for (int i = 1; i < argc; i++) st.args.emplace_back(argv[i]);
  st.argsRecorded = true;
}

Args ProcessArgs() {
  ProcessState& st = processState();
  std::lock_guard<std::mutex> lock(st.mu);
  if (!st.argsRecorded) {
    // Not recorded by main(): read them where the system offers them.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    // If the file can't be opened, this is empty, and an empty argument list is recorded and
    // returned from then on.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Args args;
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find('\0', start);
      // Words end in a NUL: "prog\0a\0\0b\0" gives "prog", "a", "" and "b". Empty words are kept,
      // and the final NUL adds none because start then equals the size.
      if (end == std::string::npos) end = all.size();
      args.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    // Drops the program name, so both sources give the same list. The check matters because
    // erasing from an empty vector is undefined.
    if (!args.empty()) args.erase(args.begin());
    st.args = std::move(args);
    st.argsRecorded = true;
  }
  // Returned by value, so the caller's copy stays valid after the lock is released.
  return st.args;
}

// The functions run in the order they were registered, on every execution that reaches a runnable
// command, after its flags are parsed and before its arguments are validated.
void Command::OnInitialize(std::function<void()> fn) {
  ProcessState& st = processState();
  std::lock_guard<std::mutex> lock(st.mu);
  st.initializers.push_back(std::move(fn));
}

void Command::ResetInitializersForTest() {
  ProcessState& st = processState();
  std::lock_guard<std::mutex> lock(st.mu);
  st.initializers.clear();
}

// ---------------------------------------------------------------- tree

void Command::AddCommand(CommandPtr child) {
  if (!child) AbortMalformed(fmt::format("nil command added to {}", text::Quote(CommandPath())));
  if (child.get() == this) AbortMalformed(fmt::format("command {} can't be a child of itself", text::Quote(Name())));
  // A plain back pointer: the parent owns the child, not the other way round. It has to be set
  // before the move on the next line empties child.
  child->parent_ = this;
  children_.push_back(std::move(child));
  // Sorting waits until the list is asked for, so adding many commands costs one sort.
  childrenSorted_ = false;
}

void Command::AddCommands(std::initializer_list<CommandPtr> children) {
  for (const CommandPtr& c : children) AddCommand(c);
}

// Finds the child by address, not by name; a command that is not a direct child is ignored.
void Command::RemoveCommand(Command* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const CommandPtr& c) { return c.get() == child; });
  if (it == children_.end()) return;
  (*it)->parent_ = nullptr;
  // May destroy the command when this was the last reference, so parent_ is cleared beforehand.
  // Someone else still holding the command then sees it as a root.
  children_.erase(it);
}

void Command::sortIfNeeded() {
  if (childrenSorted_) return;
  // Stable, so commands with equal names keep the order in which they were added, and findNext
  // keeps picking the same one.
  std::stable_sort(children_.begin(), children_.end(),
                   [](const CommandPtr& a, const CommandPtr& b) { return a->NameView() < b->NameView(); });
  childrenSorted_ = true;
}

// Returns the live list, not a copy. Code that may add or remove children while looping has to
// copy it first, as EnsureAllChildren does.
const std::vector<CommandPtr>& Command::Commands() {
  EnsureChildren();
  sortIfNeeded();
  return children_;
}

// Unlike Commands(), this does not start a pending builder, so tree walks can look at a group
// without forcing it to build.
const std::vector<CommandPtr>& Command::BuiltCommands() {
  sortIfNeeded();
  return children_;
}

void Command::SetLazyChildren(std::function<void(Command&)> fn) { lazyChildren_ = std::move(fn); }

void Command::EnsureChildren() {
  if (!lazyChildren_) return;
  // The tree above is complete before a group builds: a pending ancestor
  // may hold more of what the group's functions see.
  if (parent_) parent_->EnsureChildren();
  // Building the parent may already have built this group, for instance through a function that
  // asked for its children, and left nothing to do.
  if (!lazyChildren_) return;
  // Cleared first: the builder adds children through the tree functions,
  // which must not start it again.
  auto fn = std::move(lazyChildren_);
  lazyChildren_ = nullptr;
  bool nested = false;
  // Looks for an ancestor that is in the middle of its own build. That ancestor's functions run
  // when it finishes, and those from VisitTree walk down into groups already built, so calling
  // them here too would visit these commands twice.
  for (Command* p = parent_; p && !nested; p = p->parent_) nested = p->childrenBuilding_;
  childrenBuilding_ = true;
  fn(*this);
  childrenBuilding_ = false;
  if (nested) return;
  // Collected from this group up to the root and walked backwards below, so the root's functions
  // run first and the group's own last.
  std::vector<Command*> path;
  for (Command* c = this; c; c = c->parent_) path.push_back(c);
  CommandPtr keep = weak_from_this().lock();  // a function may detach the group
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    // A copy: a function may register more.
    std::vector<std::function<void(Command&)>> fns = (*it)->childrenBuilt_;
    for (const auto& f : fns) f(*this);
  }
}

void Command::EnsureAllChildren() {
  EnsureChildren();
  // A copy, since building a group deeper down can run functions that change this list.
  std::vector<CommandPtr> children = Commands();
  for (const CommandPtr& c : children) c->EnsureAllChildren();
}

// Called for this command's own children and for any group below it, each time such a group
// finishes building. Groups built before the registration are not reported.
void Command::OnChildrenBuilt(std::function<void(Command& group)> fn) { childrenBuilt_.push_back(std::move(fn)); }

// Visits children before their parent. A group whose children are still pending is visited itself,
// but its builder is not started.
void WalkBuilt(Command& cmd, const std::function<void(Command&)>& fn) {
  if (!cmd.ChildrenPending()) {
    std::vector<CommandPtr> children = cmd.BuiltCommands();  // a copy: fn may change the list
    for (const CommandPtr& c : children) WalkBuilt(*c, fn);
  }
  fn(cmd);
}

// Applies fn to the commands that exist now and to later ones once their group is built. fn is
// kept inside root, so whatever it captures has to outlive the tree's use.
void VisitTree(Command& root, std::function<void(Command&)> fn) {
  WalkBuilt(root, fn);
  // Registered after the walk because fn is moved here. Only the group's children are walked, as
  // the group itself was visited when it was still pending.
  root.OnChildrenBuilt([fn = std::move(fn)](Command& group) {
    std::vector<CommandPtr> children = group.BuiltCommands();
    for (const CommandPtr& c : children) WalkBuilt(*c, fn);
  });
}

Command* Command::Root() {
  Command* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

bool Command::HasAvailableSubCommands() {
  EnsureChildren();
  return std::any_of(children_.begin(), children_.end(), [](const CommandPtr& c) { return c->IsAvailableCommand(); });
}

// A runnable command answers without looking at its children, so its lazy group stays unbuilt. One
// that can't run counts only through an available command somewhere below it.
bool Command::IsAvailableCommand() {
  if (!deprecated.empty() || hidden) return false;
  // The parent's help command does not count; otherwise a group with nothing else in it would look
  // useful.
  if (parent_ && parent_->helpCommand_.get() == this) return false;
  return Runnable() || HasAvailableSubCommands();
}

// A command that can't run and has no children is a topic, since all_of is true for an empty list.
// A group is one only when everything below it is.
bool Command::IsAdditionalHelpTopicCommand() {
  if (Runnable() || !deprecated.empty() || hidden) return false;
  EnsureChildren();
  return std::all_of(children_.begin(), children_.end(),
                     [](const CommandPtr& c) { return c->IsAdditionalHelpTopicCommand(); });
}

// The first word of use: "add [name]" gives "add", and text without a blank is returned whole. The
// view points into use, so it must not outlive a change to that string.
std::string_view Command::NameView() const {
  std::string_view u = use;
  size_t blank = u.find(' ');
  return blank == std::string_view::npos ? u : u.substr(0, blank);
}

std::string Command::Name() const { return std::string(NameView()); }

// Built from the root down: a command "add" under "remote" under "app" gives "app remote add".
std::string Command::CommandPath() const {
  if (parent_) return parent_->CommandPath() + " " + Name();
  return Name();
}

std::string Command::UseLine() {
  // Ancestors contribute their names alone, while this command contributes its whole use text with
  // its argument placeholders.
  std::string line = parent_ ? parent_->CommandPath() + " " + use : use;
  if (disableFlagsInUseLine) return line;
  if (HasAvailableFlags() && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string Command::NameAndAliases() const {
  std::string out = Name();
  for (const std::string& a : aliases) out += ", " + a;
  return out;
}

bool Command::HasAlias(const std::string& s) const {
  return std::find(aliases.begin(), aliases.end(), s) != aliases.end();
}

// findNext stores the word on any lookup, even one that leads to no execution, so it is reported
// only once called_ is set.
std::string Command::CalledAs() const { return called_ ? commandCalledAs_ : std::string(); }

// ---------------------------------------------------------------- flags

void Command::SetLazyInit(std::function<void(Command&)> fn) { lazyInit_ = std::move(fn); }

void Command::EnsureInit() {
  if (!lazyInit_ || initRunning_) return;
  // Marked first: the initialisation itself defines flags through the
  // accessors below.
  initRunning_ = true;
  // Moved out and cleared before the call, so the initialisation runs once.
  auto fn = std::move(lazyInit_);
  lazyInit_ = nullptr;
  fn(*this);
  // Taken after fn has run, so functions that it registered through AfterInit are included. They
  // run in order and see the flags it defined.
  auto after = std::move(afterInit_);
  afterInit_.clear();
  for (auto& f : after) f(*this);
  initRunning_ = false;
}

// Runs fn at once when no initialisation is pending or running; otherwise queues it, so fn sees
// the finished flags either way.
void Command::AfterInit(std::function<void(Command&)> fn) {
  if (lazyInit_ || initRunning_) {
    afterInit_.push_back(std::move(fn));
    return;
  }
  fn(*this);
}

// Creates the set on first use and runs a pending initialisation before that. The first call can
// therefore define flags and run AfterInit functions.
FlagSet& Command::Flags() {
  EnsureInit();
  if (!flags_) flags_ = std::make_unique<FlagSet>(Name());
  return *flags_;
}

FlagSet& Command::PersistentFlags() {
  EnsureInit();
  if (!pflags_) pflags_ = std::make_unique<FlagSet>(Name());
  return *pflags_;
}

void Command::mergePersistentFlags() {
  FlagSet& fs = Flags();
  // A merge adds the persistent flags whose names fs lacks, so with fs and
  // every persistent set up the chain as they were right after the last
  // one, it would add nothing. Commands merge on every walk over the words
  // of a command line.
  auto stampOf = [](const Command& c) { return c.pflags_ ? c.pflags_->Stamp() : 0; };
  // Slot 0 holds the stamp of fs, slot 1 that of this command's persistent set, and the rest those
  // of its ancestors, nearest first. A command two levels below the root has four slots.
  if (!mergedStamps_.empty() && mergedStamps_[0] == fs.Stamp()) {
    size_t i = 1;
    const Command* c = this;
    for (; c != nullptr && i < mergedStamps_.size() && mergedStamps_[i] == stampOf(*c); c = c->parent_) ++i;
    // Both the chain and the stamps must be used up. If the command has since moved to a longer or
    // shorter chain, the merge runs again.
    if (c == nullptr && i == mergedStamps_.size()) return;
  }
  // Own flags go in first, then those of the nearest ancestor. As names already present are not
  // added again, the nearest definition wins.
  if (pflags_) fs.AddFlagSet(*pflags_);
  for (Command* p = parent_; p; p = p->parent_) {
    if (p->pflags_) fs.AddFlagSet(*p->pflags_);
  }
  // Read after the additions, so that it describes the set as merged and the next call can return
  // early.
  mergedStamps_.assign(1, fs.Stamp());
  for (const Command* c = this; c != nullptr; c = c->parent_) mergedStamps_.push_back(stampOf(*c));
}

// The persistent flag of the nearest ancestor with that name.
FlagPtr Command::inheritedLookup(std::string_view name) {
  for (Command* p = parent_; p; p = p->parent_) {
    // Reads the field directly, because PersistentFlags() would run the ancestor's pending
    // initialisation and create an empty set where there is none.
    if (p->pflags_) {
      if (FlagPtr f = p->pflags_->Lookup(name)) return f;
    }
  }
  return nullptr;
}

// LocalFlags, InheritedFlags and the Has* checks leave Flags() as it is, so
// that tree passes before parsing see only a command's own flags there.
namespace {

// Keeps the first flag of each name, in order: names are looked up among
// the flags kept so far, sorted as they are kept.
class FirstOfEachName {
 public:
  // Returns false and keeps nothing when the name is already there. Callers rely on this by adding
  // the flags that should win first.
  bool Add(const FlagPtr& f) {
    auto at = std::lower_bound(names_.begin(), names_.end(), std::string_view(f->name));
    if (at != names_.end() && *at == f->name) return false;
    names_.insert(at, f->name);
    flags_.push_back(f);
    return true;
  }
  // Ends the use of the object: the names it has collected stay behind without their flags.
  std::vector<FlagPtr> Take() { return std::move(flags_); }

 private:
  // Views into the names of the flags held in flags_, which keeps those strings alive while names
  // are compared.
  std::vector<std::string_view> names_;
  std::vector<FlagPtr> flags_;
};

}  // namespace

// The result points into the flag sets themselves, so it is valid only until one of them changes.
// A name can occur twice, once from each set; callers that need single names remove the repeats.
std::vector<const FlagPtr*> Command::ownNotInherited() {
  // The ancestors' persistent flags by name, the nearest of each name, in
  // one sorted list: a lookup per own flag there instead of one per
  // ancestor, when the own flags outnumber them. A set that normalises
  // names is asked itself.
  struct Inherited {
    std::string_view name;
    size_t nearness;  // listing order: the nearest ancestor's come first
    const command::Flag* flag;
  };
  size_t ancestorFlags = 0;
  bool normalized = false;
  for (Command* p = parent_; p; p = p->parent_) {
    if (!p->pflags_) continue;
    ancestorFlags += p->pflags_->InOrder().size();
    normalized = normalized || p->pflags_->Normalizes();
  }
  // Picks the cheaper way. With 3 own flags and 40 on ancestors, each own flag is looked up
  // directly; with 50 own flags, sorting the 40 once pays off. Normalised names must take the
  // direct way, as plain string comparison would miss them.
  const bool perAncestor = normalized || Flags().InOrder().size() + PersistentFlags().InOrder().size() <= ancestorFlags;
  std::vector<Inherited> inherited;
  if (!perAncestor) {
    inherited.reserve(ancestorFlags);
    for (Command* p = parent_; p; p = p->parent_) {
      if (!p->pflags_) continue;
      for (const FlagPtr& f : p->pflags_->InOrder()) inherited.push_back({f->name, inherited.size(), f.get()});
    }
    // Ties are broken by nearness, so the lower_bound below lands on the nearest ancestor's flag
    // of that name, matching what inheritedLookup returns.
    std::sort(inherited.begin(), inherited.end(), [](const Inherited& a, const Inherited& b) {
      return a.name != b.name ? a.name < b.name : a.nearness < b.nearness;
    });
  }
  auto inheritedAs = [&](const FlagPtr& f) -> const command::Flag* {
    if (perAncestor) return inheritedLookup(f->name).get();
    auto at = std::lower_bound(inherited.begin(), inherited.end(), std::string_view(f->name),
                               [](const Inherited& e, std::string_view name) { return e.name < name; });
    return at != inherited.end() && at->name == f->name ? at->flag : nullptr;
  };
  std::vector<const FlagPtr*> out;
  out.reserve(Flags().InOrder().size() + PersistentFlags().InOrder().size());
  for (FlagSet* set : {&Flags(), &PersistentFlags()}) {
    for (const FlagPtr& f : set->InOrder()) {
      // Compares objects, not names. An ancestor's flag that a merge put into Flags() is dropped,
      // while an own flag that reuses an ancestor's name is a different object and stays.
      if (inheritedAs(f) != f.get()) out.push_back(&f);
    }
  }
  return out;
}

// Flags() is listed before PersistentFlags(), so when both hold a name, the one from Flags() is
// kept.
std::vector<FlagPtr> Command::LocalFlagList() {
  FirstOfEachName local;
  for (const FlagPtr* f : ownNotInherited()) local.Add(*f);
  return local.Take();
}

FlagSet Command::LocalFlags() {
  FlagSet local(Name());
  // Copied so that the new set lists its flags in the same order as the command's own.
  local.sortFlags = Flags().sortFlags;
  for (FlagPtr& f : LocalFlagList()) local.AddFlag(std::move(f));
  return local;
}

std::vector<FlagPtr> Command::InheritedFlagList() {
  // The names LocalFlagList lists, without deduplicating them.
  std::vector<FlagPtr> own;
  for (const FlagPtr* f : ownNotInherited()) own.push_back(*f);
  return InheritedFlagList(own);
}

// Leaves out names that a local flag already uses and those in refusedInheritedFlags. Among
// ancestors the nearest flag of a name is kept.
std::vector<FlagPtr> Command::InheritedFlagList(const std::vector<FlagPtr>& localFlags) {
  std::vector<std::string_view> local;
  local.reserve(localFlags.size() + refusedInheritedFlags.size());
  for (const FlagPtr& f : localFlags) local.push_back(f->name);
  local.insert(local.end(), refusedInheritedFlags.begin(), refusedInheritedFlags.end());
  // Needed by the binary search below, which gives wrong answers on unsorted names.
  std::sort(local.begin(), local.end());
  FirstOfEachName inherited;
  for (Command* p = parent_; p; p = p->parent_) {
    if (!p->pflags_) continue;
    for (const FlagPtr& f : p->pflags_->InOrder()) {
      if (!std::binary_search(local.begin(), local.end(), f->name)) inherited.Add(f);
    }
  }
  return inherited.Take();
}

FlagSet Command::InheritedFlags() {
  FlagSet inherited(Name());
  for (FlagPtr& f : InheritedFlagList()) inherited.AddFlag(std::move(f));
  return inherited;
}

FlagSet Command::LocalNonPersistentFlags() {
  FlagSet out(Name());
  FlagSet& persistent = PersistentFlags();
  const FlagSet local = LocalFlags();
  // Listed in the command's own order, as LocalFlags lists them.
  out.sortFlags = local.sortFlags;
  for (const FlagPtr& f : local.InOrder()) {
    // Goes by name: a flag is left out when the command's persistent set has one called the same.
    if (!persistent.Lookup(f->name)) out.AddFlag(f);
  }
  return out;
}

// Searches from the closest definition outwards, so it finds persistent flags even before a merge
// has copied them into Flags().
FlagPtr Command::Flag(std::string_view name) {
  if (FlagPtr f = Flags().Lookup(name)) return f;
  if (pflags_) {
    if (FlagPtr f = pflags_->Lookup(name)) return f;
  }
  return inheritedLookup(name);
}

// Asks every set up the chain without merging, so calling it for help text does not change
// Flags().
bool Command::HasAvailableFlags() {
  if (Flags().HasAvailableFlags() || (pflags_ && pflags_->HasAvailableFlags())) return true;
  for (Command* p = parent_; p; p = p->parent_) {
    if (p->pflags_ && p->pflags_->HasAvailableFlags()) return true;
  }
  return false;
}
bool Command::HasAvailableLocalFlags() { return LocalFlags().HasAvailableFlags(); }
bool Command::HasAvailableInheritedFlags() { return InheritedFlags().HasAvailableFlags(); }

Error Command::ParseFlags(const Args& args) {
  // Nothing is parsed or merged in this case; execute hands the words to the command as they are.
  if (disableFlagParsing) return nullptr;
  mergePersistentFlags();
  FlagSet& fs = Flags();
  // Copied before every parse, so changes to the command's settings since the last one take
  // effect.
  fs.ignoreUnknown = unknownFlagsAllowed;
  fs.secretArg = secretArg;
  // Deprecation notices are shown only when the whole command line parsed.
  std::string notices;
  // A notice function that is already installed is left alone and receives its lines directly;
  // only the one set here collects and delays them.
  bool ownNotice = !fs.notice;
  if (ownNotice) fs.notice = [&notices](const std::string& line) { notices += line + "\n"; };
  Error err = fs.Parse(args);
  // The function refers to the local string notices, so it must be removed before this call
  // returns.
  if (ownNotice) fs.notice = nullptr;
  // An argument in a place that holds a secret is held as it is read, as a
  // secret flag's value is.
  for (size_t i = 0; secretArg && i < fs.Args().size(); ++i) {
    // secretArg is given the arguments before this one: for "a b c" and i = 2 it sees "a" and "b".
    // The loop runs even when parsing failed, so the value is registered before any error is
    // printed.
    if (secretArg(Args(fs.Args().begin(), fs.Args().begin() + static_cast<long>(i)))) {
      secrets::HeldSecrets().AddSent(fs.Args()[i]);
    }
  }
  // As flag values, arguments end up in files and requests as text.
  for (size_t i = 0; !err && !rawArgs && i < fs.Args().size(); ++i) {
    if (text::ValidUTF8(fs.Args()[i])) continue;
    // Asked again so that a secret with bad encoding is replaced by the placeholder and does not
    // show up in the message.
    const bool secret = secretArg && secretArg(Args(fs.Args().begin(), fs.Args().begin() + static_cast<long>(i)));
    err = errors::New(fmt::format("invalid argument {} for {}: invalid UTF-8",
                                  text::Quote(secret ? secrets::kHiddenSecret : fs.Args()[i]),
                                  text::Quote(CommandPath())));
  }
  if (!err && !notices.empty()) Print(notices);
  return err;
}

// Without a validator any words pass. Unknown words at the root are rejected earlier, by Find.
Error Command::ValidateArgs(const Args& a) {
  if (!args) return ArbitraryArgs()(*this, a);
  return args(*this, a);
}

// Looks at Flags(), so inherited required flags count once a merge has added them. All missing
// names are reported together: required flag(s) "a", "b" not set.
Error Command::ValidateRequiredFlags() {
  if (disableFlagParsing) return nullptr;
  std::vector<std::string> missing;
  Flags().VisitAll([&](const FlagPtr& f) {
    auto it = f->annotations.find(kRequiredFlagAnnotation);
    if (it != f->annotations.end() && !it->second.empty() && it->second[0] == "true" && !f->changed) {
      missing.push_back(f->name);
    }
  });
  if (missing.empty()) return nullptr;
  return errors::New(fmt::format("required flag(s) \"{}\" not set", fmt::join(missing, "\", \"")));
}

Error Command::ValidateFlagGroups() {
  if (disableFlagParsing) return nullptr;
  FlagSet& fs = Flags();
  // Group text ("a b c") -> the names of its flags that were given.
  std::map<std::string, std::set<std::string>> groups;
  fs.VisitAll([&](const FlagPtr& f) {
    auto it = f->annotations.find(kMutuallyExclusiveAnnotation);
    if (it == f->annotations.end()) return;
    for (const std::string& group : it->second) {
      auto& given = groups[group];
      // The group gets an entry even when the flag was not given. The set sorts the names, so the
      // message does not depend on the order on the command line.
      if (f->changed) given.insert(f->name);
    }
  });
  for (const auto& [group, given] : groups) {
    // A group counts only where all its flags exist.
    bool complete = true;
    size_t start = 0;
    // Splits the text at blanks: "a b" has size 3, so the words start at 0 and 2, and start = 4
    // ends the loop.
    while (start <= group.size()) {
      size_t end = group.find(' ', start);
      if (end == std::string::npos) end = group.size();
      if (!fs.Lookup(std::string_view(group).substr(start, end - start))) complete = false;
      start = end + 1;
    }
    // One given flag is no conflict. Groups come from a sorted map, so with several conflicts the
    // same one is reported each time.
    if (!complete || given.size() < 2) continue;
    return errors::New(fmt::format("if any flags in the group [{}] are set none of the others can be; {} were all set",
                                   group, BracketList({given.begin(), given.end()})));
  }
  return nullptr;
}

// Searches this command's own sets, not its ancestors directly. An unknown name is returned as an
// error and does not abort, unlike in MarkFlagsMutuallyExclusive.
Error Command::MarkFlagRequired(std::string_view name) {
  FlagPtr f = Flags().Lookup(name);
  if (!f && pflags_) f = pflags_->Lookup(name);
  if (!f) return errors::New(fmt::format("no such flag -{}", name));
  f->annotations[kRequiredFlagAnnotation] = {"true"};
  return nullptr;
}

void Command::MarkFlagsMutuallyExclusive(const std::vector<std::string>& names) {
  // Merged first, so a group may include flags inherited from an ancestor.
  mergePersistentFlags();
  std::string group = fmt::format("{}", fmt::join(names, " "));
  for (const std::string& name : names) {
    FlagPtr f = Flags().Lookup(name);
    if (!f) {
      AbortMalformed(fmt::format("failed to find flag {} and mark it as being in a mutually exclusive flag group",
                                 text::Quote(name)));
    }
    // Every member carries the whole group text: for "json" and "yaml" both get "json yaml". It is
    // appended, so a flag can belong to several groups.
    f->annotations[kMutuallyExclusiveAnnotation].push_back(group);
  }
}

// ---------------------------------------------------------------- streams

std::shared_ptr<io::Writer> Command::OutOrStdout() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->out_) return c->out_;
  }
  return io::Stdout();
}

std::shared_ptr<io::Writer> Command::ErrOrStderr() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->err_) return c->err_;
  }
  return io::Stderr();
}

// Differs from OutOrStdout in the fallback alone. Print uses it, so notices go to standard error
// unless an output stream was set, and don't mix with a program's real output.
std::shared_ptr<io::Writer> Command::OutOrStderr() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->out_) return c->out_;
  }
  return io::Stderr();
}

std::shared_ptr<io::Reader> Command::InOrStdin() {
  for (Command* c = this; c; c = c->parent_) {
    if (c->in_) return c->in_;
  }
  return io::BufferedStdin();
}

void Command::Print(std::string_view s) { (void)OutOrStderr()->Write(s); }
void Command::Println(std::string_view s) { Print(std::string(s) + "\n"); }
void Command::PrintErr(std::string_view s) { (void)ErrOrStderr()->Write(s); }
void Command::PrintErrln(std::string_view s) { PrintErr(std::string(s) + "\n"); }

// ---------------------------------------------------------------- finding

Command* Command::findNext(std::string_view word) {
  // Lazy children have to exist before they can be matched.
  EnsureChildren();
  for (const CommandPtr& c : children_) {
    // The first child that matches by name or alias wins, so an alias on an earlier child hides a
    // later child's name.
    if (c->NameView() == word || std::find(c->aliases.begin(), c->aliases.end(), word) != c->aliases.end()) {
      c->commandCalledAs_ = std::string(word);
      return c.get();
    }
  }
  return nullptr;
}

// The words of args that are not flags or flag values, up to "--".
Args Command::stripFlags(const Args& a) {
  Args words;
  if (a.empty()) return words;
  // Which words are flag values depends on the flags known, inherited ones included, so the merge
  // has to come first.
  mergePersistentFlags();
  const FlagSet& fs = Flags();
  for (size_t i = 0; i < a.size(); i++) {
    const std::string& s = a[i];
    if (s == "--") break;
    if (takesNextWord(s, fs)) {
      // The value is the next word; with nothing after it there are no more words.
      if (a.size() - i - 1 <= 1) break;
      i++;
      continue;
    }
    // Drops empty words, flags that carry their value and a lone "-". If -n takes a value, "-n 5
    // get pods" gives "get" and "pods".
    if (!s.empty() && s[0] != '-') words.push_back(s);
  }
  return words;
}

// args without the first occurrence of the command word x (flag values that
// happen to equal x are skipped over).
Args Command::argsMinusFirstX(const Args& a, std::string_view x) {
  if (a.empty()) return a;
  mergePersistentFlags();
  const FlagSet& fs = Flags();
  for (size_t pos = 0; pos < a.size(); pos++) {
    const std::string& s = a[pos];
    if (s == "--") break;
    if (takesNextWord(s, fs)) {
      pos++;
      continue;
    }
    if (!text::HasPrefix(s, "-") && s == x) {
      Args out;
      out.reserve(a.size() - 1);
      out.insert(out.end(), a.begin(), a.begin() + static_cast<long>(pos));
      out.insert(out.end(), a.begin() + static_cast<long>(pos) + 1, a.end());
      return out;
    }
  }
  return a;
}

// Commands that list the typed word in suggestFor come first, whatever its case, followed by names
// close to it in spelling. Hidden and deprecated commands are not offered.
std::vector<std::string> Command::SuggestionsFor(const std::string& typed) {
  std::vector<std::string> names;
  std::vector<std::string> out;
  for (const CommandPtr& c : Commands()) {
    if (!c->IsAvailableCommand()) continue;
    names.push_back(c->Name());
    for (const std::string& s : c->suggestFor) {
      if (text::ToLower(s) == text::ToLower(typed)) out.push_back(c->Name());
    }
  }
  for (std::string& name : editdistance::Closest(names, typed)) {
    // A command found both ways is listed once.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

// Returns an empty string when there is nothing to suggest, so callers can append the result
// without a check.
std::string DidYouMean(Command& c, const std::string& arg) {
  if (c.disableSuggestions) return "";
  std::vector<std::string> suggestions = c.SuggestionsFor(arg);
  if (suggestions.empty()) return "";
  std::string out = "\n\nDid you mean this?\n";
  for (const std::string& s : suggestions) out += "\t" + s + "\n";
  return out;
}

std::tuple<Command*, Args, Error> Command::Find(const Args& a) {
  Command* cmd = this;
  Args rest = a;
  while (true) {
    Args words = cmd->stripFlags(rest);
    if (words.empty()) break;
    Command* next = cmd->findNext(words[0]);
    if (!next) break;
    // Only the command word is removed and flags stay for the final command to parse. If -v needs
    // no value, "-v remote add x" becomes "-v add x" after "remote" and "-v x" after "add".
    rest = cmd->argsMinusFirstX(rest, words[0]);
    cmd = next;
  }
  if (!cmd->args) {
    // Without a validator, only the root (when it has children) rejects
    // words that name no command; any other command takes them as arguments.
    Args words = cmd->stripFlags(rest);
    if (cmd->HasSubCommands() && !cmd->HasParent() && !words.empty()) {
      return {cmd, rest,
              errors::New(fmt::format("unknown command {} for {}{}", text::Quote(words[0]), text::Quote(cmd->CommandPath()),
                                      DidYouMean(*cmd, words[0])))};
    }
  }
  return {cmd, rest, nullptr};
}

// Unlike Find, which leaves all flags to the last command, this parses the flags in front of a
// subcommand's name with the command they follow, then goes on with the rest of the words.
std::tuple<Command*, Args, Error> Command::Traverse(const Args& a) {
  Args flagWords;
  bool inFlag = false;
  for (size_t i = 0; i < a.size(); i++) {
    const std::string& arg = a[i];
    FlagSet& fs = Flags();
    if (text::HasPrefix(arg, "--") && !contains(arg, '=')) {
      // Remembers whether the next word is this flag's value, so that a value spelled like a
      // subcommand is not taken for one.
      inFlag = !hasNoOptDefVal(std::string_view(arg).substr(2), fs);
      flagWords.push_back(arg);
      continue;
    }
    if (text::HasPrefix(arg, "-") && !contains(arg, '=') && arg.size() == 2 &&
        !shortHasNoOptDefVal(std::string_view(arg).substr(1), fs)) {
      inFlag = true;
      flagWords.push_back(arg);
      continue;
    }
    if (inFlag) {
      inFlag = false;
      flagWords.push_back(arg);
      continue;
    }
    // Flags complete in one word, such as "--name=x" or "-abc". A lone "-" falls through and is
    // tried as a command name.
    if ((arg.size() >= 3 && text::HasPrefix(arg, "--")) || (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-')) {
      flagWords.push_back(arg);
      continue;
    }
    Command* next = findNext(arg);
    // Returns all words of this level, with the flags already collected, because nothing has been
    // parsed here yet; execute does that.
    if (!next) return {this, a, nullptr};
    // The null command tells ExecuteContextC to report the error on the root.
    if (Error err = ParseFlags(flagWords)) return {nullptr, a, err};
    return next->Traverse(Args(a.begin() + static_cast<long>(i) + 1, a.end()));
  }
  return {this, a, nullptr};
}

// ---------------------------------------------------------------- executing

void Command::InitDefaultHelpFlag() {
  // Brings in inherited flags first, so that an ancestor's "help" or a flag already using "h" is
  // noticed. If "h" is taken, help gets its long form only.
  mergePersistentFlags();
  if (Flags().Lookup("help")) return;
  std::string usage = "help for " + (Name().empty() ? std::string("this command") : Name());
  std::string shorthand = Flags().ShorthandLookup("h") ? "" : "h";
  Flags().Var(NewOwnedBoolValue(), "help", shorthand, usage);
}

void Command::initDefaultVersionFlag() {
  // A command without a version text gets no version flag, and execute skips its check for one as
  // well.
  if (version.empty()) return;
  mergePersistentFlags();
  if (Flags().Lookup("version")) return;
  std::string usage = "version for " + (Name().empty() ? std::string("this command") : Name());
  std::string shorthand = Flags().ShorthandLookup("v") ? "" : "v";
  Flags().Var(NewOwnedBoolValue(), "version", shorthand, usage);
}

Error Command::execute(const Args& a) {
  if (!deprecated.empty()) Print(fmt::format("Command {} is deprecated, {}\n", text::Quote(Name()), deprecated));
  InitDefaultHelpFlag();
  initDefaultVersionFlag();
  // Flag errors pass through the command's flag error function, which decides what error is
  // returned.
  if (Error err = ParseFlags(a)) return GetFlagErrorFunc()(*this, err);

  // Help wins over everything else on the line, the validator included.
  FlagPtr help = Flags().Lookup("help");
  // The flag may be the command's own, since the default is added only when the name is free, so
  // its type is checked before its value is read.
  if (help && help->value->Type() != "bool") {
    return errors::New("\"help\" flag declared as non-bool. Please correct your code");
  }
  if (help && boolFlagValue(*help)) return ErrHelp();
  if (!version.empty()) {
    FlagPtr v = Flags().Lookup("version");
    if (v && v->value->Type() == "bool" && boolFlagValue(*v)) {
      // Ends the execution here: no validator, hook or run function is called, and a failed write
      // becomes the result.
      return OutOrStdout()->Write(fmt::format("{} version {}\n", Name(), version));
    }
  }
  if (!Runnable()) return ErrHelp();

  std::vector<std::function<void()>> initializers;
  {
    ProcessState& st = processState();
    std::lock_guard<std::mutex> lock(st.mu);
    // Copied under the lock and run after it is released. An initializer that calls OnInitialize
    // would otherwise block on the mutex this thread already holds.
    initializers = st.initializers;
  }
  for (const auto& init : initializers) init();

  const Args argWoFlags = disableFlagParsing ? a : Flags().Args();
  TARVIX_RETURN_IF_ERROR(ValidateArgs(argWoFlags));

  // Only the nearest persistent pre-run hook runs, starting with this command; those further up
  // are skipped. It receives the command being executed, not the one that defines it.
  for (Command* p = this; p; p = p->parent_) {
    if (p->persistentPreRunE) {
      TARVIX_RETURN_IF_ERROR(p->persistentPreRunE(*this, argWoFlags));
      break;
    }
    if (p->persistentPreRun) {
      p->persistentPreRun(*this, argWoFlags);
      break;
    }
  }
  // The form that returns an error takes precedence, and the plain one is not called when both are
  // set.
  if (preRunE) {
    TARVIX_RETURN_IF_ERROR(preRunE(*this, argWoFlags));
  } else if (preRun) {
    preRun(*this, argWoFlags);
  }
  // After the pre-run hooks, which may fill flags from elsewhere. A flag the
  // line lacks, or two flags it may not combine, are as much a fault of the
  // line as a flag that does not parse, and are reported the same way.
  if (Error err = ValidateRequiredFlags()) return GetFlagErrorFunc()(*this, err);
  if (Error err = ValidateFlagGroups()) return GetFlagErrorFunc()(*this, err);
  if (runE) {
    TARVIX_RETURN_IF_ERROR(runE(*this, argWoFlags));
  } else {
    run(*this, argWoFlags);
  }
  // Reached only when the run function reported no error, so these hooks can't be relied on for
  // cleanup after a failure.
  if (postRunE) {
    TARVIX_RETURN_IF_ERROR(postRunE(*this, argWoFlags));
  } else if (postRun) {
    postRun(*this, argWoFlags);
  }
  for (Command* p = this; p; p = p->parent_) {
    if (p->persistentPostRunE) {
      TARVIX_RETURN_IF_ERROR(p->persistentPostRunE(*this, argWoFlags));
      break;
    }
    if (p->persistentPostRun) {
      p->persistentPostRun(*this, argWoFlags);
      break;
    }
  }
  return nullptr;
}

std::pair<Command*, Error> Command::ExecuteContextC(const Context& ctx) {
  // Execution starts at the root even when called on a subcommand, so the words are read from the
  // top of the tree.
  if (parent_) return Root()->ExecuteContextC(ctx);
  SetContext(ctx);
  InitDefaultHelpCmd();
  // argsSet_ lets a caller pass an empty list on purpose without falling back to the process's own
  // arguments.
  const Args a = argsSet_ ? args_ : ProcessArgs();
  initDefaultCompletionCmd(a);
  initCompleteCmd(a);

  auto [cmd, flagArgs, err] = traverseChildren ? Traverse(a) : Find(a);
  const bool rootSilencesErrors = silenceErrors;
  const bool rootSilencesUsage = silenceUsage;
  if (err) {
    // Traverse returns no command when flags fail to parse, and the root then stands in for
    // messages and the result.
    Command* shown = cmd ? cmd : this;
    // Either the command or the root can silence the message. The usage text below has its own
    // pair of switches, so one can be shown without the other.
    if (!shown->silenceErrors && !rootSilencesErrors) shown->PrintErrln(ErrPrefix() + " " + err.Message());
    if (!shown->silenceUsage && !rootSilencesUsage) shown->PrintErrln(shown->UsageString());
    return {shown, err};
  }
  cmd->called_ = true;
  // Empty when no lookup matched this command by a word, as for the root, so its own name is used.
  if (cmd->commandCalledAs_.empty()) cmd->commandCalledAs_ = cmd->Name();
  // Commands on the way down get the execution's context unless they hold one.
  std::vector<Command*> path;
  // Stops before the root, which was given its context at the start.
  for (Command* c = cmd; c && c != this; c = c->parent_) path.push_back(c);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!(*it)->ctxSet_) (*it)->SetContext(ctx);
  }

  err = cmd->execute(flagArgs);
  if (err) {
    // A request for help counts as success: the help function gets the full word list and the
    // caller receives no error.
    if (errors::Is(err, ErrHelp())) {
      cmd->GetHelpFunc()(*cmd, a);
      return {cmd, nullptr};
    }
    if (!cmd->silenceErrors && !rootSilencesErrors) PrintErrln(cmd->ErrPrefix() + " " + err.Message());
    if (!cmd->silenceUsage && !rootSilencesUsage) PrintErrln(cmd->UsageString());
  }
  return {cmd, err};
}

// Uses the context set on this command, or a background one, and drops the command that
// ExecuteContextC also returns.
Error Command::Execute() { return ExecuteContextC(ctxSet_ ? ctx_ : Context::Background()).second; }

}  // namespace tarvix::command
