#include "cli/unknowncmd/unknowncmd.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/editdistance/editdistance.h"
#include "base/text/quote.h"
#include "base/text/strings.h"

namespace tarvix::cli {

using command::Command;
using command::FlagPtr;

namespace {

const char* const kHelpTail = "\n\nTo see available options, use:\n    $ ";

// The flag sets a command sees: its own, its persistent ones, then those it
// inherits, in that order.
std::vector<command::FlagSet*> flagSetsOf(Command& cmd) {
  std::vector<command::FlagSet*> sets = {&cmd.Flags(), &cmd.PersistentFlags()};
  for (Command* p = cmd.Parent(); p != nullptr; p = p->Parent()) sets.push_back(&p->PersistentFlags());
  return sets;
}

FlagPtr lookupFlag(Command& cmd, const std::string& name) {
  for (auto* set : flagSetsOf(cmd)) {
    if (auto f = set->Lookup(name)) return f;
  }
  return nullptr;
}

FlagPtr shorthandFlag(Command& cmd, const std::string& c) {
  for (auto* set : flagSetsOf(cmd)) {
    if (auto f = set->ShorthandLookup(c)) return f;
  }
  return nullptr;
}

Command* findChildByNameOrAlias(Command& cmd, const std::string& word) {
  for (const auto& child : cmd.Commands()) {
    if (child->Name() == word) return child.get();
    if (std::find(child->aliases.begin(), child->aliases.end(), word) != child->aliases.end()) return child.get();
  }
  return nullptr;
}

std::string suggestedCommands(Command& cmd, const std::string& word) {
  if (!cmd.HasSubCommands()) return "";
  std::vector<std::string> candidates;
  for (const auto& child : cmd.Commands()) {
    candidates.push_back(child->Name());
    candidates.insert(candidates.end(), child->aliases.begin(), child->aliases.end());
  }
  auto names = editdistance::Suggest(candidates, word);
  if (names.empty()) return "";
  std::string out = ", did you mean ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += " or ";
    out += "\"" + names[i] + "\"";
  }
  return out + " ?";
}

// Whether the command refuses this flag it inherits (and has none of its
// own by the name).
bool refused(Command& cmd, const command::Flag& flag) {
  const auto& names = cmd.refusedInheritedFlags;
  return std::find(names.begin(), names.end(), flag.name) != names.end() && !cmd.LocalFlags().Lookup(flag.name);
}

std::string suggestedFlags(Command& cmd, std::string word) {
  std::set<std::string> seen;
  std::vector<std::string> candidates;
  for (auto* set : flagSetsOf(cmd)) {
    for (const auto& f : set->InOrder()) {
      if (!refused(cmd, *f) && seen.insert(f->name).second) candidates.push_back(f->name);
    }
  }
  if (word.size() > 1 && text::HasPrefix(word, "--")) word = word.substr(2);
  auto names = editdistance::Suggest(candidates, word);
  if (names.empty()) return "";
  std::string out = ", did you mean ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += " or ";
    out += "--" + names[i];
  }
  return out + " ?";
}

std::string helpLine(Command& cmd) { return kHelpTail + cmd.CommandPath() + " --help"; }

// The flags a one-letter flag may stand for: the command's own whose names
// begin with the letter, else any such flag it takes.
std::string suggestedForLetter(Command& cmd, const std::string& letter) {
  std::vector<std::string> own, all;
  const command::FlagSet local = cmd.LocalFlags();
  for (const auto& f : local.InOrder()) own.push_back(f->name);
  for (auto* set : flagSetsOf(cmd)) {
    for (const auto& f : set->InOrder()) {
      if (!refused(cmd, *f)) all.push_back(f->name);
    }
  }
  auto names = editdistance::Suggest(own, letter, {.minPrefix = 1});
  if (names.empty()) names = editdistance::Suggest(all, letter, {.minPrefix = 1});
  if (names.empty()) return "";
  return ", did you mean --" + text::Join(names, " or --") + " ?";
}

// Whether the next argument is the value of this flag argument (next: the
// argument after it, if any).
Result<bool> flagInfo(Command& cmd, const std::string& arg, const std::string* next) {
  auto eq = arg.find('=');
  bool hasEq = eq != std::string::npos;
  std::string namePart = hasEq ? arg.substr(0, eq) : arg;
  if (namePart.size() > 1 && text::HasPrefix(namePart, "--")) {
    std::string name = namePart.substr(2);
    FlagPtr f = lookupFlag(cmd, name);
    if (!f) {
      return errors::New("unknown flag --" + name + " for " + text::Quote(cmd.CommandPath()) +
                         suggestedFlags(cmd, namePart) + helpLine(cmd));
    }
    return f->noOptDefVal.empty() && !hasEq;
  }
  std::string group = namePart.substr(1);
  for (size_t i = 0; i < group.size(); ++i) {
    std::string c(1, group[i]);
    FlagPtr f = shorthandFlag(cmd, c);
    if (!f) {
      return errors::New("unknown flag -" + c + " for " + text::Quote(cmd.CommandPath()) + helpLine(cmd));
    }
    if (!f->noOptDefVal.empty()) continue;
    const bool valueNext = i + 1 == group.size() && !hasEq;
    // Given a value, a refused flag meets its refusal, which says why; bare,
    // the letter most likely meant one of the command's own flags
    // (-f for --follow where --file is refused).
    const bool bare = valueNext && (next == nullptr || (next->size() > 1 && (*next)[0] == '-'));
    if (bare && refused(cmd, *f)) {
      return errors::New("unknown flag -" + c + " for " + text::Quote(cmd.CommandPath()) +
                         suggestedForLetter(cmd, c) + helpLine(cmd));
    }
    return valueNext;
  }
  return false;
}

}  // namespace

std::pair<Command*, Error> PreflightUnknownCommand(Command& root, const command::Args& args) {
  static const std::set<std::string> skip = {"__complete", "__completeNoDesc", "completion", "help"};
  if (!args.empty() && skip.count(args[0])) return {nullptr, Error()};
  Command* cur = &root;
  // Once a word is a positional argument, no word below names a command;
  // the flags after it are still the command's (help shows "update [id]
  // --name ...": the ID first), so they are checked all the same.
  bool positional = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (cur->unknownFlagsAllowed) return {nullptr, Error()};
    const std::string& arg = args[i];
    if (arg == "-") continue;
    if (arg == "--") return {nullptr, Error()};
    // After the words, "---..." and "--=..." are no flags but maybe a
    // secret the command takes (a PEM key): the flags' parser refuses them
    // and keeps such a secret hidden.
    if (positional && arg.size() > 2 && arg[1] == '-' && (arg[2] == '-' || arg[2] == '=')) continue;
    if (arg[0] == '-') {
      auto takesValue = flagInfo(*cur, arg, i + 1 < args.size() ? &args[i + 1] : nullptr);
      if (!takesValue.ok()) return {cur, takesValue.error()};
      if (*takesValue) ++i;
      continue;
    }
    if (positional) continue;
    // A command that parses no flags takes whatever follows as its words.
    if (cur->disableFlagParsing && !cur->HasSubCommands()) return {nullptr, Error()};
    if (Command* child = findChildByNameOrAlias(*cur, arg)) {
      cur = child;
      continue;
    }
    // The framework adds these under the root only as it executes; after
    // global flags they are as known as in first place.
    if (cur == &root && skip.count(arg)) return {nullptr, Error()};
    if (!cur->HasSubCommands()) {
      positional = true;
      continue;
    }
    if (cur->args) {
      command::Args rest(args.begin() + static_cast<long>(i), args.end());
      if (!cur->args(*cur, rest)) {
        positional = true;
        continue;
      }
    }
    return {cur, errors::New("unknown command " + text::Quote(arg) + " for " + text::Quote(cur->CommandPath()) +
                             suggestedCommands(*cur, arg) + helpLine(*cur))};
  }
  return {nullptr, Error()};
}

}  // namespace tarvix::cli
