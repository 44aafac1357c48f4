#include "cli/usage/annotations.h"

#include <map>
#include <memory>

#include "cli/usage/entry_json.h"

namespace tarvix::usage {

namespace {

struct Deferred {
  // Commands outlive the run; the weak reference only guards against a
  // command of an earlier tree (tests) whose address was reused.
  std::weak_ptr<command::Command> owner;
  bool guarded = false;  // the command is held by a shared pointer
  std::map<std::string, std::function<std::string()>> makers;
  std::shared_ptr<const Entry> structure;
  bool structureText = false;  // the structure's text was made and stored
};

std::map<const command::Command*, Deferred>& deferred() {
  // Never destroyed: at exit it would free every command's input structure
  // one node at a time, work the ending process has no use for.
  static auto& m = *new std::map<const command::Command*, Deferred>;
  return m;
}

bool live(const Deferred& d, const command::Command* cmd) { return !d.guarded || d.owner.lock().get() == cmd; }

Deferred& deferredOf(command::Command& cmd) {
  auto [it, fresh] = deferred().try_emplace(&cmd);
  if (fresh || !live(it->second, &cmd)) {
    std::weak_ptr<command::Command> owner = cmd.weak_from_this();
    it->second = Deferred{owner, !owner.expired(), {}, nullptr, false};
  }
  return it->second;
}

}  // namespace

const std::vector<std::string>* FlagAnnotation(const command::Flag& flag, std::string_view key) {
  for (const auto& [name, values] : flag.annotations) {
    const int c = std::string_view(name).compare(key);
    if (c == 0) return &values;
    if (c > 0) break;
  }
  return nullptr;
}

void DeferAnnotation(command::Command& cmd, const std::string& key, std::function<std::string()> make) {
  deferredOf(cmd).makers[key] = std::move(make);
}

void ResolveAnnotation(command::Command& cmd, const std::string& key) {
  auto it = deferred().find(&cmd);
  if (it == deferred().end()) return;
  if (!live(it->second, &cmd)) {
    deferred().erase(it);
    return;
  }
  auto maker = it->second.makers.find(key);
  if (maker == it->second.makers.end()) return;
  std::function<std::string()> make = std::move(maker->second);
  it->second.makers.erase(maker);
  Deferred& d = it->second;
  const bool structureKey = d.structure != nullptr && key == kInputJSONSchema;
  if (d.makers.empty() && d.structure == nullptr) deferred().erase(it);
  if (cmd.annotations.count(key)) return;  // set directly: that text holds
  cmd.annotations.emplace(key, make());
  if (structureKey) d.structureText = true;
}

void SetInputStructure(command::Command& cmd, std::shared_ptr<const Entry> structure) {
  Deferred& d = deferredOf(cmd);
  d.structure = structure;
  d.structureText = false;
  cmd.annotations.erase(kInputJSONSchema);
  d.makers[kInputJSONSchema] = [structure] { return EntryText(*structure, 2); };
}

std::shared_ptr<const Entry> InputStructureOf(const command::Command& cmd) {
  auto it = deferred().find(&cmd);
  if (it == deferred().end() || !live(it->second, &cmd) || it->second.structure == nullptr) return nullptr;
  const Deferred& d = it->second;
  const bool pending = d.makers.count(kInputJSONSchema) > 0;
  // Pending and not set directly, or made from the tree.
  if (pending ? cmd.annotations.count(kInputJSONSchema) == 0 : d.structureText) return d.structure;
  return nullptr;
}

}  // namespace tarvix::usage
