#include "cli/usage/annotations.h"

#include <map>
#include <memory>

namespace tarvix::usage {

namespace {

struct Deferred {
  // Commands outlive the run; the weak reference only guards against a
  // command of an earlier tree (tests) whose address was reused.
  std::weak_ptr<command::Command> owner;
  bool guarded = false;  // the command is held by a shared pointer
  std::map<std::string, std::function<std::string()>> makers;
};

std::map<const command::Command*, Deferred>& deferred() {
  static std::map<const command::Command*, Deferred> m;
  return m;
}

bool live(const Deferred& d, const command::Command* cmd) { return !d.guarded || d.owner.lock().get() == cmd; }

}  // namespace

void DeferAnnotation(command::Command& cmd, const std::string& key, std::function<std::string()> make) {
  auto [it, fresh] = deferred().try_emplace(&cmd);
  if (fresh || !live(it->second, &cmd)) {
    std::weak_ptr<command::Command> owner = cmd.weak_from_this();
    it->second = Deferred{owner, !owner.expired(), {}};
  }
  it->second.makers[key] = std::move(make);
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
  if (it->second.makers.empty()) deferred().erase(it);
  std::string text = make();
  cmd.annotations.try_emplace(key, std::move(text));
}

}  // namespace tarvix::usage
