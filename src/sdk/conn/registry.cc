#include "sdk/conn/registry.h"

#include <map>
#include <mutex>
#include <shared_mutex>

namespace tarvix::conn {
namespace {

struct Registry {
  std::shared_mutex mu;
  std::map<std::string, std::string, std::less<>> names;
};

Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

void RegisterAPIServiceName(const ServiceID& id, std::string addressName) {
  auto& r = registry();
  std::unique_lock lock(r.mu);
  r.names[id] = std::move(addressName);
}

std::optional<std::string> APIServiceName(std::string_view id) {
  auto& r = registry();
  std::shared_lock lock(r.mu);
  auto it = r.names.find(id);
  if (it == r.names.end()) return std::nullopt;
  return it->second;
}

}  // namespace tarvix::conn
