/*
 * Keeps the process-wide map from service IDs to address names, as single names and as borrowed
 * tables. Registration takes the lock exclusively and lookups share it, so lookups can run side by
 * side.
 */
#include "sdk/conn/registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace tarvix::conn {
namespace {

struct Registry {
  std::shared_mutex mu;
  std::map<std::string, std::string, std::less<>> names;
  // Views only: the memory of each table must outlive every later lookup.
  std::vector<std::span<const APIServiceNameEntry>> tables;
};

Registry& registry() {
  // Never deleted, so code that runs during program exit can still use it.
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

void RegisterAPIServiceName(const ServiceID& id, std::string addressName) {
  auto& r = registry();
  std::unique_lock lock(r.mu);
  r.names[id] = std::move(addressName);
}

void RegisterAPIServiceNames(std::span<const APIServiceNameEntry> sortedByID) {
  auto& r = registry();
  std::unique_lock lock(r.mu);
  for (const auto& t : r.tables) {
    // Compares address and length, not contents.
    if (t.data() == sortedByID.data() && t.size() == sortedByID.size()) return;
  }
  r.tables.push_back(sortedByID);
}

std::optional<std::string> APIServiceName(std::string_view id) {
  auto& r = registry();
  std::shared_lock lock(r.mu);
  auto it = r.names.find(id);
  if (it != r.names.end()) return it->second;
  // The latest table wins. lower_bound may stop at a larger ID, hence the equality check.
  for (auto t = r.tables.rbegin(); t != r.tables.rend(); ++t) {
    auto found = std::lower_bound(t->begin(), t->end(), id,
                                  [](const APIServiceNameEntry& e, std::string_view key) { return e.id < key; });
    if (found != t->end() && found->id == id) return std::string(found->addressName);
  }
  return std::nullopt;
}

}  // namespace tarvix::conn
