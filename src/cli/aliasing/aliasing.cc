/*
 * Builds alias commands and follows them back to their originals through the path kept in an
 * annotation. An argument list can be canonicalised before execution, or the alias can run itself
 * by executing the root again with the original's path. Either way the alias is appended to a list
 * in the context, which UsedPath later reads backwards to restore the typed path. Help takes the
 * same route but looks the target up and shows it without running it.
 */
#include "cli/aliasing/aliasing.h"

#include <set>

#include "base/text/quote.h"
#include "base/text/strings.h"

namespace tarvix::aliasing {

using command::Args;
using command::Command;
using command::CommandPtr;

namespace {

const ContextKey<std::vector<Command*>> kAliasesUsed;

std::vector<std::string>& processArgs() {
  static std::vector<std::string> args;
  return args;
}

std::vector<std::string> splitWords(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    // A run of blanks separates words once, so no empty words come out.
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::string pathWithoutRoot(Command& cmd) {
  std::string path = cmd.CommandPath();
  // "tarvix iam profile" gives "iam profile"; the root's own path has no space and gives an empty
  // string.
  auto sp = path.find(' ');
  return sp == std::string::npos ? std::string() : path.substr(sp + 1);
}

std::string annotation(const Command& cmd, const char* key) {
  auto it = cmd.annotations.find(key);
  return it == cmd.annotations.end() ? std::string() : it->second;
}

}  // namespace

bool IsAlias(const Command& cmd) {
  // Asked of every command by the tree passes: neither the key nor the
  // value is copied.
  static const std::string key = kAliasOf;
  auto it = cmd.annotations.find(key);
  return it != cmd.annotations.end() && !it->second.empty();
}

void SetProcessArgs(std::vector<std::string> args) { processArgs() = std::move(args); }
const std::vector<std::string>& ProcessArgs() { return processArgs(); }

namespace {

// The deepest command that the words name from root, one name or alias per
// level, and the words left over. Alias paths hold names only, so nothing
// is parsed on the way.
std::pair<Command*, Args> walkNames(Command& root, const Args& words) {
  Command* cur = &root;
  size_t used = 0;
  for (; used < words.size(); ++used) {
    Command* next = nullptr;
    for (const auto& child : cur->Commands()) {
      if (child->Name() == words[used] || child->HasAlias(words[used])) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr) break;
    cur = next;
  }
  return {cur, Args(words.begin() + static_cast<long>(used), words.end())};
}

}  // namespace

// Follows alias paths until a real command is reached. Words left over when a walk stops at an
// alias are carried to the next round: if "v1 profile" is an alias of "iam profile", the path "v1
// profile get" stops with "get" left, and the next walk takes "iam profile get".
Command* ResolveOriginal(Command* cmd) {
  std::set<Command*> seen;
  Args remaining;
  while (cmd != nullptr) {
    if (!IsAlias(*cmd)) return cmd;
    // Meeting the same alias twice means a cycle.
    if (!seen.insert(cmd).second) return nullptr;
    Args words = splitWords(annotation(*cmd, kAliasOf));
    words.insert(words.end(), remaining.begin(), remaining.end());
    auto [found, rest] = walkNames(*cmd->Root(), words);
    remaining = std::move(rest);
    // Only an alias can still account for leftover words; on a real command they name nothing.
    if (!remaining.empty() && !IsAlias(*found)) return nullptr;
    cmd = found;
  }
  return nullptr;
}

Context WithAlias(const Context& ctx, Command* alias) {
  std::vector<Command*> list;
  // The list is copied before it grows, so the context passed in keeps its own.
  if (const auto* old = ctx.Value(kAliasesUsed)) list = *old;
  list.push_back(alias);
  return ctx.WithValue(kAliasesUsed, std::move(list));
}

std::pair<std::vector<Command*>, bool> AliasesFromContext(const Context& ctx) {
  if (const auto* list = ctx.Value(kAliasesUsed)) return {*list, true};
  return {{}, false};
}

std::string UsedPath(const Context& ctx, Command& cmd) {
  std::string path = cmd.CommandPath();
  auto sp = path.find(' ');
  std::string rootWord = sp == std::string::npos ? path : path.substr(0, sp);
  auto [aliases, ok] = AliasesFromContext(ctx);
  // Newest alias first, undoing the rewrites in reverse. For "tarvix iam profile get" the
  // original's "tarvix iam profile" is replaced by "tarvix iam v1 profile", giving "tarvix iam v1
  // profile get".
  for (auto it = aliases.rbegin(); it != aliases.rend(); ++it) {
    std::string from = rootWord + " " + annotation(**it, kAliasOf);
    path = text::ReplaceFirst(path, from, (*it)->CommandPath());
  }
  return path;
}

int SubsliceIndex(const std::vector<std::string>& list, const std::vector<std::string>& pattern) {
  if (pattern.empty()) return 0;
  if (pattern.size() > list.size()) return -1;
  // Knuth-Morris-Pratt over words.
  std::vector<size_t> fail(pattern.size(), 0);
  // fail[i] is the length of the longest proper prefix of the pattern that also ends at word i.
  // For "a a b" it is 0, 1, 0.
  for (size_t i = 1, k = 0; i < pattern.size(); ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = fail[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    fail[i] = k;
  }
  // With list "a a a b" and pattern "a a b", the third "a" mismatches at k=2, falls back to 1 and
  // matches again to 2; "b" then completes it at i=3, giving 3+1-3 = 1.
  for (size_t i = 0, k = 0; i < list.size(); ++i) {
    while (k > 0 && list[i] != pattern[k]) k = fail[k - 1];
    if (list[i] == pattern[k]) ++k;
    // Returning at the first full match also keeps k from indexing past the pattern.
    if (k == pattern.size()) return static_cast<int>(i + 1 - k);
  }
  return -1;
}

CanonicalResult CanonicalArgs(const Context& ctx, Command& root, const Args& args) {
  CanonicalResult res{ctx, args, Error()};
  std::set<Command*> used;
  auto [found, rest, err] = root.Find(res.args);
  // Each round replaces the alias's path and looks the result up again, since the original's path
  // may itself lead to an alias. A lookup error only ends the loop; res.err is set for a cycle
  // alone.
  while (!err && found != nullptr && IsAlias(*found)) {
    if (!used.insert(found).second) {
      res.err = errors::New("command alias " + text::Quote(found->CommandPath()) + " refers to a cycle");
      return res;
    }
    Args next = splitWords(annotation(*found, kAliasOf));
    // What followed the alias, flags included, stays in order behind the original's path.
    next.insert(next.end(), rest.begin(), rest.end());
    res.args = std::move(next);
    res.ctx = WithAlias(res.ctx, found);
    std::tie(found, rest, err) = root.Find(res.args);
  }
  return res;
}

CommandPtr NewAlias(Command& cmd, const std::string& useLine) {
  // Resolving first makes an alias of an alias point straight at the final command.
  Command* original = ResolveOriginal(&cmd);
  if (original == nullptr) original = &cmd;  // callers only pass resolvable commands
  auto alias = Command::New();

  std::string desc = "an alias of " + text::Quote(original->CommandPath());
  if (!original->shortDesc.empty()) desc += " \u2014 " + original->shortDesc;
  if (desc.empty() || desc.back() != '.') desc += ".";
  alias->shortDesc = text::CapitalizeFirst(desc);

  alias->annotations = original->annotations;
  // Overwrites any copied value. The path is read now, so the original must already stand at its
  // final place in the tree.
  alias->annotations[kAliasOf] = pathWithoutRoot(*original);
  alias->use = useLine;
  // Flags reach runE as plain words and are parsed when the original's path is executed.
  alias->disableFlagParsing = true;
  alias->args = command::ArbitraryArgs();

  alias->groupID = original->groupID;
  alias->example = original->example;
  alias->longDesc = original->longDesc;
  alias->bashCompletionFunction = original->bashCompletionFunction;
  alias->deprecated = original->deprecated;
  alias->version = original->version;
  alias->unknownFlagsAllowed = original->unknownFlagsAllowed;
  alias->completionOptions = original->completionOptions;
  alias->traverseChildren = original->traverseChildren;
  alias->hidden = original->hidden;
  alias->silenceErrors = original->silenceErrors;
  alias->silenceUsage = original->silenceUsage;
  alias->disableAutoGenTag = original->disableAutoGenTag;
  alias->disableSuggestions = original->disableSuggestions;
  alias->disableFlagsInUseLine = original->disableFlagsInUseLine;

  // The flags and the annotations made with them: at once for a complete
  // original, else when the alias itself is first asked for them, so an
  // alias keeps a lazily built original lazy.
  auto copyHeavy = [original](Command& self) {
    // A lazily built original has to be complete before its flags and annotations can be read.
    original->EnsureInit();
    // try_emplace leaves existing keys alone, so alias_of and later changes to the alias survive.
    for (const auto& [key, value] : original->annotations) self.annotations.try_emplace(key, value);
    // The lookup skips names the alias already has, so a flag is not added twice.
    for (const auto& f : original->PersistentFlags().InOrder()) {
      if (!self.PersistentFlags().Lookup(f->name)) self.PersistentFlags().AddFlag(f);
    }
    for (const auto& f : original->Flags().InOrder()) {
      if (!self.Flags().Lookup(f->name)) self.Flags().AddFlag(f);
    }
  };
  if (original->Initialized()) {
    copyHeavy(*alias);
  } else {
    alias->SetLazyInit(copyHeavy);
  }

  // The original is held by the alias's functions; keep it alive with them.
  CommandPtr orig = original->shared_from_this();

  // Runs the whole command line again from the root: for "iam v1 profile get id-1" raw is "get
  // id-1", and the root executes "iam profile get id-1". The original thus goes through the root's
  // normal parsing and dispatch.
  alias->runE = [orig](Command& self, const Args& raw) -> Error {
    Command* root = self.Root();
    Args args;
    std::string path = pathWithoutRoot(*orig);
    args = splitWords(path);
    args.insert(args.end(), raw.begin(), raw.end());
    root->SetArgs(args);
    // Records the alias before executing, so whatever runs can recover the typed path.
    root->SetContext(WithAlias(self.GetContext(), &self));
    auto [executed, err] = root->ExecuteContextC(root->GetContext());
    (void)executed;
    return err;
  };

  alias->SetUsageFunc([orig](Command&) { return orig->Usage(); });

  alias->SetHelpFunc([orig](Command& self, const Args& given) {
    Command* root = self.Root();
    // An alias asked for help by `help` was never executed: the run's
    // context (its header container, for one) is the root's.
    const Context& base = self.HasContext() || !root->HasContext() ? self.GetContext() : root->GetContext();
    Context ctx = WithAlias(base, &self);
    // The help shown goes where the alias's would (a caller may have sent
    // the alias's output into memory).
    auto show = [&self, &ctx](Command& shown, const Args& args) {
      // Keeps the target's own writer, which may be null, so that it can be put back after the
      // help is written.
      std::shared_ptr<io::Writer> own = shown.OwnOut();
      shown.SetOut(self.OutOrStdout());
      shown.SetContext(ctx);
      shown.GetHelpFunc()(shown, args);
      shown.SetOut(own);
    };

    std::vector<std::string> aliasPath = splitWords(self.CommandPath());
    size_t n = aliasPath.size();
    // Drops the root's name, which neither the process arguments nor the annotation contains.
    std::vector<std::string> aliasWords(aliasPath.begin() + 1, aliasPath.end());
    Args words;
    if (!given.empty()) {
      words = given;
    } else {
      const auto& proc = ProcessArgs();
      // No arguments were given, so the typed words are looked for in the process arguments. With
      // "--debug help iam v1 profile get", p is 2 and n is 4, so copying starts at index 5 and
      // yields "get".
      int p = SubsliceIndex(proc, aliasWords);
      // The alias was not typed by its full path, so the original's help is the best answer.
      if (p < 0) {
        show(*orig, {});
        return;
      }
      words = aliasWords;
      for (size_t i = static_cast<size_t>(p) + n - 1; i < proc.size(); ++i) words.push_back(proc[i]);
      words.push_back("--help");
    }
    std::vector<std::string> origWords = splitWords(pathWithoutRoot(*orig));
    // The first n-1 words are the alias's path and are swapped for the original's. The minimum
    // keeps the iterator in range when fewer words were given.
    size_t replace = std::min(words.size(), n - 1);
    Args rewritten = origWords;
    rewritten.insert(rewritten.end(), words.begin() + static_cast<long>(replace), words.end());
    auto [target, rest, err] = root->Find(rewritten);
    // Words that lead nowhere still produce help, for the original.
    if (target == nullptr || err) {
      show(*orig, {});
      return;
    }
    show(*target, rewritten);
  });

  return alias;
}

}  // namespace tarvix::aliasing
