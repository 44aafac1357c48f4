/*
 * Keeps received calls in one mutex-guarded list and hands them out as copies, so readers hold
 * snapshots while server threads go on appending.
 */
#include "testing/fakecloud/journal.h"

namespace tarvix::fakecloud {

std::vector<std::string> Call::Values(std::string_view key) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : metadata) {
    // The match is exact: "X-Request-Id" misses a stored "x-request-id".
    if (k == key) out.push_back(v);
  }
  return out;
}

std::string Call::Value(std::string_view key) const {
  for (const auto& [k, v] : metadata) {
    if (k == key) return v;
  }
  // A key present with an empty value gives the same result; Values tells the two apart.
  return std::string();
}

void Journal::Add(Call call) {
  std::lock_guard<std::mutex> lock(mu_);
  calls_.push_back(std::move(call));
}

std::vector<Call> Journal::All() const {
  std::lock_guard<std::mutex> lock(mu_);
  return calls_;
}

std::vector<Call> Journal::Of(std::string_view method) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Call> out;
  for (const Call& c : calls_) {
    if (c.method == method) out.push_back(c);
  }
  return out;
}

void Journal::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  // Snapshots returned earlier keep their calls.
  calls_.clear();
}

}  // namespace tarvix::fakecloud
