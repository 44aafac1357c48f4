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

// ", did you mean "a" or "b" ?" (commands) or ", did you mean --a or --b ?"
// (flags); empty when no name is close.
std::string suggestion(const std::vector<std::string>& candidates, const std::string& word, const char* quote,
                       const char* dashes) {
  const std::vector<std::string> names = editdistance::Closest(candidates, word);
  if (names.empty()) return "";
  std::string out = ", did you mean ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += " or ";
    out += quote;
    out += dashes + names[i] + quote;
  }
  return out + " ?";
}

std::string suggestedCommands(Command& cmd, const std::string& word) {
  if (!cmd.HasSubCommands()) return "";
  std::vector<std::string> candidates;
  for (const auto& child : cmd.Commands()) {
    candidates.push_back(child->Name());
    candidates.insert(candidates.end(), child->aliases.begin(), child->aliases.end());
  }
  return suggestion(candidates, word, "\"", "");
}

// Every flag the command takes, hidden ones too, each name once.
std::string suggestedFlags(Command& cmd, std::string word) {
  std::set<std::string> seen;
  std::vector<std::string> candidates;
  for (auto* set : flagSetsOf(cmd)) {
    for (const auto& f : set->InOrder()) {
      if (seen.insert(f->name).second) candidates.push_back(f->name);
    }
  }
  if (word.size() > 1 && text::HasPrefix(word, "--")) word = word.substr(2);
  return suggestion(candidates, word, "", "--");
}

std::string helpLine(Command& cmd) { return kHelpTail + cmd.CommandPath() + " --help"; }

// Whether the next argument is the value of this flag argument.
Result<bool> flagInfo(Command& cmd, const std::string& arg) {
  auto eq = arg.find('=');
  bool hasEq = eq != std::string::npos;
  std::string namePart = hasEq ? arg.substr(0, eq) : arg;
  if (namePart.size() > 1 && text::HasPrefix(namePart, "--")) {
    std::string name = namePart.substr(2);
    // "---x" names no flag: the command's parser refuses it, and knows where
    // such a word is a secret the command takes (a PEM key's dashes).
    if (name.empty() || name[0] == '-') return false;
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
    return i + 1 == group.size() && !hasEq;
  }
  return false;
}

}  // namespace

std::pair<Command*, Error> PreflightUnknownCommand(Command& root, const command::Args& args) {
  static const std::set<std::string> skip = {"__complete", "__completeNoDesc", "completion", "help"};
  if (!args.empty() && skip.count(args[0])) return {nullptr, Error()};
  Command* cur = &root;
  for (size_t i = 0; i < args.size(); ++i) {
    if (cur->unknownFlagsAllowed) return {nullptr, Error()};
    const std::string& arg = args[i];
    if (arg == "-") continue;
    if (arg == "--") return {nullptr, Error()};
    if (arg[0] == '-') {
      auto takesValue = flagInfo(*cur, arg);
      if (!takesValue.ok()) return {cur, takesValue.error()};
      if (*takesValue) ++i;
      continue;
    }
    // A command that parses no flags takes whatever follows as its words.
    if (cur->disableFlagParsing && !cur->HasSubCommands()) return {nullptr, Error()};
    if (Command* child = findChildByNameOrAlias(*cur, arg)) {
      cur = child;
      continue;
    }
    // The framework adds these under the root only as it executes; after
    // global flags they are as known as in first place.
    if (cur == &root && skip.count(arg)) return {nullptr, Error()};
    // The first word that names no command is the command's own: its words
    // and the flags among and after them are for its parser.
    if (!cur->HasSubCommands()) return {nullptr, Error()};
    if (cur->args) {
      command::Args rest(args.begin() + static_cast<long>(i), args.end());
      if (!cur->args(*cur, rest)) return {nullptr, Error()};
    }
    return {cur, errors::New("unknown command " + text::Quote(arg) + " for " + text::Quote(cur->CommandPath()) +
                             suggestedCommands(*cur, arg) + helpLine(*cur))};
  }
  return {nullptr, Error()};
}

}  // namespace tarvix::cli
