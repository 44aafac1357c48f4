/*
 * Builds the group nodes of the command tree and finds them again by path. AttachAreas hangs each
 * area that has builders on the root but runs them only when the area is entered; the builders can
 * then reach their place through SubArea and VersionGroup. Unknown areas and sub-areas abort,
 * while a missing version group is created.
 */
#include "cli/api/root/groups.h"

#include <cstdlib>

#include "base/io/io.h"

namespace tarvix::api {

using command::Command;
using command::CommandPtr;

namespace {

[[noreturn]] void unknownGroup(const std::string& path) {
  (void)io::Stderr()->Write("unknown generated group " + path + "\n");
  std::abort();
}

Command* builtChild(Command& group, const std::string& name) {
  for (const auto& child : group.BuiltCommands()) {
    if (child->NameView() == name) return child.get();
  }
  return nullptr;
}

// Runs of blanks give no empty words: "msp  postgresql" yields two, and an empty path yields none,
// which callers test before reading the first.
std::vector<std::string> words(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t blank = path.find(' ', start);
    if (blank == std::string::npos) blank = path.size();
    if (blank > start) out.push_back(path.substr(start, blank - start));
    start = blank + 1;
  }
  return out;
}

}  // namespace

CommandPtr NewGroup(const std::string& word) {
  auto cmd = Command::New();
  cmd->use = word;
  cmd->args = command::NoArgs();
  cmd->annotations[kBehaviorAnnotation] = kRemoveIfNoChildCommands;
  // Uses self instead of capturing cmd, which would make the command own itself and never be
  // freed.
  cmd->runE = [](Command& self, const command::Args&) { return self.Help(); };
  return cmd;
}

const std::vector<std::string>& AreaNames() {
  static const std::vector<std::string> names = {
      "ai",         "alerting", "applications", "audit",   "billing",    "builder",  "capacity", "compute",
      "connect",    "dns",      "edge",         "firewall", "hivetender", "iam",      "keyhoard", "kms",
      "logging",    "maintenance", "mk8s",      "monitoring", "msp",      "quotas",   "registry", "sched",
      "secmon",     "shell",    "storage",      "tunnel",  "vaultcrate", "vpc",
  };
  return names;
}

void AttachAreas(Command& root, const AreaBuilders& builders) {
  for (const auto& name : AreaNames()) {
    // An area without builders would hold only empty version groups, which
    // the empty-group pass removes with it: nothing can fill them, as an
    // area built on first entry keeps its aliases inside itself.
    auto it = builders.find(name);
    if (it == builders.end()) continue;
    auto group = NewGroup(name);
    // Managed services have sub-areas of their own.
    if (name == "msp") {
      // Added right away, because SubArea finds only groups that are already built.
      for (const char* sub : {"mlflow", "postgresql"}) group->AddCommand(NewGroup(sub));
    }
    // The builder list is copied, as it runs after AttachAreas has returned and builders may be
    // gone.
    group->SetLazyChildren([fns = it->second](Command& area) {
      for (const auto& build : fns) build(area);
    });
    root.AddCommand(group);
  }
}

Command& SubArea(Command& area, const std::string& path) {
  std::vector<std::string> w = words(path);
  if (w.empty() || w[0] != area.NameView()) unknownGroup(path);
  Command* cur = &area;
  // Starts at 1 because the first word names area itself: "compute" returns area, "msp postgresql"
  // takes one step.
  for (size_t i = 1; i < w.size(); ++i) {
    cur = builtChild(*cur, w[i]);
    if (cur == nullptr) unknownGroup(path);
  }
  return *cur;
}

Command& Area(Command& root, const std::string& path) {
  std::vector<std::string> w = words(path);
  Command* area = w.empty() ? nullptr : builtChild(root, w[0]);
  if (area == nullptr) unknownGroup(path);
  return SubArea(*area, path);
}

Command& VersionGroup(Command& group, const std::string& version) {
  for (const auto& child : group.Commands()) {
    if (child->NameView() == version) return *child;
  }
  auto v = NewGroup(version);
  // The group shares ownership, so the returned reference stays valid after v goes.
  group.AddCommand(v);
  return *v;
}

}  // namespace tarvix::api
