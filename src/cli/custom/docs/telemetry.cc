/*
 * Works out dotted command paths in two ways: TelemetryCommandPathFromArgs follows typed arguments
 * down the command tree, and TelemetryCommandPaths walks the whole tree through collect. Both take
 * the names of a child from invocationNames and continue from the command an alias resolves to,
 * while the path keeps the word used to get there. A command reached by two names therefore has
 * two paths.
 */
#include "cli/custom/docs/telemetry.h"

#include <optional>
#include <set>

#include "base/text/strings.h"
#include "cli/aliasing/aliasing.h"

namespace tarvix::cli {

using command::Command;
using command::FlagPtr;

namespace {

bool runnable(const Command& cmd) { return cmd.Runnable(); }

// The command's own flags and every ancestor's persistent flags.
FlagPtr lookupLong(Command& cmd, std::string_view name) {
  // Each flag set normalizes the name by its own rules, so the name is normalized again for every
  // set asked.
  if (auto f = cmd.Flags().Lookup(cmd.Flags().NormalizeName(name))) return f;
  if (auto f = cmd.PersistentFlags().Lookup(cmd.PersistentFlags().NormalizeName(name))) return f;
  for (Command* p = cmd.Parent(); p != nullptr; p = p->Parent()) {
    if (auto f = p->PersistentFlags().Lookup(p->PersistentFlags().NormalizeName(name))) return f;
  }
  return nullptr;
}

FlagPtr lookupShort(Command& cmd, std::string_view c) {
  if (auto f = cmd.Flags().ShorthandLookup(c)) return f;
  if (auto f = cmd.PersistentFlags().ShorthandLookup(c)) return f;
  for (Command* p = cmd.Parent(); p != nullptr; p = p->Parent()) {
    if (auto f = p->PersistentFlags().ShorthandLookup(c)) return f;
  }
  return nullptr;
}

// Unknown flags are taken to consume the next argument.
bool isLongFlagWithSeparateValue(Command& cmd, const std::string& arg) {
  // "--format=json" already carries its value. A known flag with a noOptDefVal can stand alone, so
  // the word after it is not skipped.
  if (arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg.find('=') != std::string::npos) return false;
  FlagPtr f = lookupLong(cmd, std::string_view(arg).substr(2));
  return !f || f->noOptDefVal.empty();
}

bool isShortFlagWithSeparateValue(Command& cmd, const std::string& arg) {
  // Exactly two characters: "-p" takes the next argument, while a longer form such as "-pdev" is
  // passed over as one argument.
  if (arg.size() != 2 || arg[0] != '-' || arg[1] == '-' || arg.find('=') != std::string::npos) return false;
  FlagPtr f = lookupShort(cmd, std::string_view(arg).substr(1, 1));
  return !f || f->noOptDefVal.empty();
}

struct NextWord {
  std::string word;
  command::Args rest;
};

// Finds the first word that is neither a flag nor a flag's value. The rest keeps everything else,
// flags included, since the next command scans them again: "--profile dev compute get" gives
// "compute" and "--profile dev get". A "--" ends the search.
std::optional<NextWord> nextCommandName(Command& cmd, const command::Args& args) {
  for (size_t i = 0; i < args.size();) {
    const std::string& a = args[i];
    if (a == "--") return std::nullopt;
    if (isLongFlagWithSeparateValue(cmd, a) || isShortFlagWithSeparateValue(cmd, a)) {
      i += 2;
      continue;
    }
    if (!a.empty() && a[0] != '-') {
      NextWord next{a, {}};
      for (size_t j = 0; j < args.size(); ++j) {
        if (j != i) next.rest.push_back(args[j]);
      }
      return next;
    }
    ++i;
  }
  return std::nullopt;
}

std::vector<std::string> invocationNames(const Command& cmd) {
  std::vector<std::string> names = {cmd.Name()};
  for (const auto& alias : cmd.aliases) {
    // An alias that is empty or contains white space could not be matched by a single typed word.
    bool oneWord = !alias.empty() && alias.find_first_of(" \t\n\r\v\f") == std::string::npos;
    if (oneWord) names.push_back(alias);
  }
  return names;
}

Command* childInvokedAs(Command& cmd, const std::string& word) {
  for (const auto& child : cmd.Commands()) {
    for (const auto& name : invocationNames(*child)) {
      if (name == word) return child.get();
    }
  }
  return nullptr;
}

void collect(Command* cmd, std::vector<std::string>& prefix, std::set<Command*>& onPath,
             std::set<std::string>& out) {
  Command* resolved = aliasing::ResolveOriginal(cmd);
  if (resolved == nullptr) return;
  // Recorded before the loop check below, so a runnable command that leads back to an ancestor
  // still gets its path. The root has no words and is left out.
  if (!prefix.empty() && runnable(*resolved)) out.insert(text::Join(prefix, "."));
  // Holds only the commands between the root and this one, and the entry is removed on the way
  // out. That stops loops but lets a command be listed under each route to it.
  if (!onPath.insert(resolved).second) return;
  std::vector<command::CommandPtr> children = resolved->Commands();
  for (const auto& child : children) {
    for (const auto& name : invocationNames(*child)) {
      prefix.push_back(name);
      collect(child.get(), prefix, onPath, out);
      prefix.pop_back();
    }
  }
  onPath.erase(resolved);
}

}  // namespace

std::string TelemetryCommandPathFromArgs(Command* root, const command::Args& args) {
  if (root == nullptr) return "";
  // Find serves as a check that the arguments are acceptable; the words themselves are gathered by
  // the loop below.
  auto [found, rest, err] = root->Find(args);
  if (err) return "";
  Command* cur = root;
  std::vector<std::string> words;
  command::Args remaining = args;
  for (;;) {
    auto next = nextCommandName(*cur, remaining);
    if (!next) break;
    Command* child = childInvokedAs(*cur, next->word);
    // A word that is no child is taken as the first positional argument, such as "id-1" after
    // "get", and ends the path.
    if (child == nullptr) break;
    Command* resolved = aliasing::ResolveOriginal(child);
    if (resolved == nullptr) return "";
    words.push_back(next->word);
    cur = resolved;
    remaining = std::move(next->rest);
  }
  if (words.empty() || !runnable(*cur)) return "";
  return text::Join(words, ".");
}

std::vector<std::string> TelemetryCommandPaths(Command& root) {
  std::set<std::string> out;
  std::set<Command*> onPath;
  std::vector<std::string> prefix;
  collect(&root, prefix, onPath, out);
  return {out.begin(), out.end()};
}

}  // namespace tarvix::cli
