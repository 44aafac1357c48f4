/*
 * Builds the tree of generated group commands once and hands out its nodes by path. Root and Area
 * share one registry, and whichever is called first builds it; VersionGroup goes through Area and
 * adds version groups on demand. After ReleaseRoot the groups remain reachable through the
 * registry's map, while Root returns null.
 */
#include "cli/generated/root/groups.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace tarvix::generated {

using command::Command;
using command::CommandPtr;

namespace {

// The map holds its own pointers to the groups, so Area keeps working once root has been reset.
// Sub-areas are keyed by their full path, areas by their single word.
struct Registry {
  CommandPtr root;
  std::map<std::string, CommandPtr> groups;  // "compute", "msp postgresql"
};

Registry& registry() {
  static Registry r;
  return r;
}

// Areas that hold only empty version groups; they vanish in the empty-group
// pass but keep their place so the schema's areas stay complete.
void addPlaceholderVersions(const std::string& area, Command& group) {
  static const std::map<std::string, std::string> single = {
      {"monitoring", "v1"}, {"secmon", "v1"},       {"builder", "v1"},    {"connect", "v1"},
      {"edge", "v1"},       {"firewall", "v1"},     {"alerting", "v1alpha1"},
      {"shell", "v1alpha1"}, {"hivetender", "v1alpha1"},
  };
  if (auto it = single.find(area); it != single.end()) {
    group.AddCommand(NewGroup(it->second));
    return;
  }
  // The one area with nested placeholders: sched gets legacy, which holds hivetender with v1alpha1
  // and, beside it, v1alpha1 with resource.
  if (area == "sched") {
    auto legacy = NewGroup("legacy");
    auto hivetender = NewGroup("hivetender");
    hivetender->AddCommand(NewGroup("v1alpha1"));
    auto v1alpha1 = NewGroup("v1alpha1");
    v1alpha1->AddCommand(NewGroup("resource"));
    legacy->AddCommands({hivetender, v1alpha1});
    group.AddCommand(legacy);
  }
}

void build(Registry& r) {
  r.root = NewGroup("tarvix");
  for (const auto& name : AreaNames()) {
    auto group = NewGroup(name);
    addPlaceholderVersions(name, *group);
    r.groups[name] = group;
    r.root->AddCommand(group);
  }
  // Managed services have sub-areas of their own.
  for (const char* sub : {"mlflow", "postgresql"}) {
    // The command word is just "postgresql", but the key is "msp postgresql". This loop has to
    // follow the area loop, because indexing the map with "msp" before that would insert a null
    // pointer.
    auto group = NewGroup(sub);
    r.groups[std::string("msp ") + sub] = group;
    r.groups["msp"]->AddCommand(group);
  }
}

}  // namespace

CommandPtr NewGroup(const std::string& word) {
  auto cmd = Command::New();
  cmd->use = word;
  cmd->args = command::NoArgs();
  cmd->annotations[kBehaviorAnnotation] = kRemoveIfNoChildCommands;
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

CommandPtr Root() {
  Registry& r = registry();
  // Both tests matter: after ReleaseRoot the root is null but the groups are filled, and
  // rebuilding then would replace groups that already carry commands.
  if (!r.root && r.groups.empty()) build(r);
  return r.root;
}

void ReleaseRoot() { registry().root.reset(); }

Command& Area(const std::string& path) {
  Registry& r = registry();
  // Tests the groups and not the root, so a lookup after ReleaseRoot finds the existing tree.
  if (r.groups.empty()) build(r);
  auto it = r.groups.find(path);
  if (it == r.groups.end()) {
    std::fprintf(stderr, "unknown generated group %s\n", path.c_str());
    std::abort();
  }
  return *it->second;
}

Command& VersionGroup(const std::string& areaPath, const std::string& version) {
  Command& area = Area(areaPath);
  for (const auto& child : area.Commands()) {
    // Reuses placeholders too: asking for "v1" of "monitoring" returns the group made during the
    // build, not a second one of the same name.
    if (child->Name() == version) return *child;
  }
  auto group = NewGroup(version);
  area.AddCommand(group);
  return *group;
}

}  // namespace tarvix::generated
