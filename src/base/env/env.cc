/*
 * Reads variables from the process, from a fixed map, or from a map laid over another environment.
 * Lookups return copies, and nullopt means unset, which keeps a missing variable apart from an
 * empty one.
 */
#include "base/env/env.h"

#include <stdlib.h>

namespace tarvix::env {
namespace {

class ProcessEnvironment : public Env {
 public:
  std::optional<std::string> Lookup(std::string_view name) const override {
    // getenv needs a terminated name; a name with '=' or NUL can never be set.
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) {
      return std::nullopt;
    }
    const char* value = ::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    // Copied at once: a later setenv or unsetenv may overwrite or free what getenv points to.
    return std::string(value);
  }
};

}  // namespace

std::shared_ptr<const Env> ProcessEnv() {
  static const auto env = std::make_shared<const ProcessEnvironment>();
  return env;
}

std::optional<std::string> MapEnv::Lookup(std::string_view name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

void MapEnv::Unset(std::string_view name) {
  auto it = vars_.find(name);
  if (it != vars_.end()) vars_.erase(it);
}

std::optional<std::string> OverlayEnv::Lookup(std::string_view name) const {
  // An own empty value still hides the base's.
  if (auto it = vars_.find(name); it != vars_.end()) return it->second;
  // A null base acts as an empty environment.
  return base_ ? base_->Lookup(name) : std::nullopt;
}

}  // namespace tarvix::env
