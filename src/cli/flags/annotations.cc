/*
 * Writes help annotations onto flags and answers which flags were given. Both Document functions
 * resolve their whole list of names through lookupAll before they write, so an unknown name stops
 * start-up before any annotation of that call is stored. Annotations are lists of strings kept on
 * the flag itself, while the two queries look only at its changed mark.
 */
#include "cli/flags/annotations.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text/strings.h"
#include "cli/flags/fatal.h"

namespace tarvix::flags {
namespace {

// The list in the bracket form of messages: "[a b c]".
std::string bracketList(const std::vector<std::string>& names) {
  std::string out = "[";
  out += text::Join(names, " ");
  out += ']';
  return out;
}

// The result follows the order of names, so found[i] is the flag of names[i];
// DocumentMutuallyExclusive relies on that. The purpose opens the error message.
std::vector<command::FlagPtr> lookupAll(command::FlagSet& flags, std::string_view purpose,
                                        const std::vector<std::string>& names) {
  std::vector<command::FlagPtr> found;
  for (const std::string& name : names) {
    command::FlagPtr flag = flags.Lookup(name);
    if (!flag) {
      StopStartup(fmt::format("{} {}: the --{} flag does not exist", purpose, bracketList(names), name));
    }
    found.push_back(std::move(flag));
  }
  return found;
}

}  // namespace

void DocumentRequired(command::FlagSet& flags, const std::vector<std::string>& names) {
  for (const command::FlagPtr& flag : lookupAll(flags, "document required flags", names)) {
    flag->annotations[kAnnotationRequiredFlag] = {"true"};
  }
}

void DocumentMutuallyExclusive(command::FlagSet& flags, const std::vector<std::string>& names) {
  if (names.size() < 2) {
    StopStartup(fmt::format("document mutually exclusive flags {}: the group must have at least two flags",
                            bracketList(names)));
  }
  const std::vector<command::FlagPtr> group = lookupAll(flags, "document mutually exclusive flags", names);
  for (size_t i = 0; i < group.size(); ++i) {
    // Starts from a copy of what earlier groups left, or from an empty list. If a already lists b,
    // the group a, c makes it b, c, and a repeated group b, a adds nothing.
    std::vector<std::string> others = group[i]->annotations[kAnnotationMutuallyExclusiveFlag];
    for (size_t j = 0; j < names.size(); ++j) {
      if (j == i) continue;
      if (std::find(others.begin(), others.end(), names[j]) == others.end()) others.push_back(names[j]);
    }
    group[i]->annotations[kAnnotationMutuallyExclusiveFlag] = std::move(others);
  }
}

bool HasChanged(const command::FlagSet& flags) {
  const auto& all = flags.InOrder();
  // An empty set gives false.
  return std::any_of(all.begin(), all.end(), [](const command::FlagPtr& f) { return f->changed; });
}

bool ExactlyOneFlagChanged(const std::vector<std::string>& names, const command::FlagSet& flags) {
  int changed = 0;
  for (const std::string& name : names) {
    command::FlagPtr flag = flags.Lookup(name);
    // If only b of a and b was given, the count is 1 and the answer true; with both it is 2 and
    // the answer false.
    if (flag && flag->changed) ++changed;
  }
  return changed == 1;
}

void SetAnnotationToAllFlags(command::FlagSet& flags, const std::string& key,
                             const std::vector<std::string>& values) {
  // Replaces a list already stored under the key, where DocumentMutuallyExclusive adds to it.
  for (const command::FlagPtr& flag : flags.InOrder()) flag->annotations[key] = values;
}

}  // namespace tarvix::flags
