// Test doubles for provider stacks: a scripted provider and a sink that
// records every metrics hook.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/auth/tokener/metrics.h"
#include "sdk/auth/tokener/tokener.h"

namespace tarvix::auth::testing {

// Answers BearerToken from a script (the last answer repeats) and counts
// calls; HandleError answers handleResult (nil by default).
class FakeTokener : public BearerTokener {
 public:
  explicit FakeTokener(std::vector<Result<auth::BearerToken>> answers = {}) : answers_(std::move(answers)) {}
  Result<auth::BearerToken> BearerToken(const Context& ctx) override {
    // Counted before the hook, so a call that is still blocked in onCall already shows in calls.
    ++calls;
    // The hook runs without mu_: a blocking hook holds up no Push or HandleError, and overlapping
    // calls stay visible to it.
    if (onCall) onCall(ctx);
    std::lock_guard lock(mu_);
    // An empty script is a success with a default token, not an error.
    if (answers_.empty()) return auth::BearerToken{};
    Result<auth::BearerToken> answer = answers_.front();
    // The last answer is never removed: a script of a, b answers a, b, b.
    if (answers_.size() > 1) answers_.erase(answers_.begin());
    return answer;
  }
  tarvix::Error HandleError(const Context&, const auth::BearerToken& token, const tarvix::Error& err) override {
    ++handled;
    std::lock_guard lock(mu_);
    lastHandled = token;
    // handleReturnsGiven passes the caller's error through; otherwise the fixed handleResult is
    // returned.
    return handleReturnsGiven ? err : handleResult;
  }
  // An answer pushed after the last one has been served comes one call late, because that last one
  // is still in the list: serve a, push b, and the next calls give a, b.
  void Push(Result<auth::BearerToken> answer) {
    std::lock_guard lock(mu_);
    answers_.push_back(std::move(answer));
  }

  std::atomic<int> calls{0};
  std::atomic<int> handled{0};
  // Plain fields that tests write without mu_, so set them before other threads use the fake.
  std::function<void(const Context&)> onCall;
  tarvix::Error handleResult;
  bool handleReturnsGiven = false;
  auth::BearerToken lastHandled;

 private:
  std::mutex mu_;
  std::vector<Result<auth::BearerToken>> answers_;
};

// One line per hook: "CacheMiss type success", "TokenAcquire type error 1".
class RecordingMetrics : public Metrics {
 public:
  void CacheHit(const Context&, const std::string& type) override { add("CacheHit " + type); }
  void CacheInvalidate(const Context&, const std::string& type) override { add("CacheInvalidate " + type); }
  void CacheMiss(const Context&, const std::string& type, const std::string& r) override {
    add("CacheMiss " + type + " " + r);
  }
  void CacheRefresh(const Context&, const std::string& type, const std::string& r) override {
    add("CacheRefresh " + type + " " + r);
  }
  void CacheStore(const Context&, const std::string& type, const std::string& r) override {
    add("CacheStore " + type + " " + r);
  }
  void TokenAcquire(const Context&, const std::string& type, const std::string& r, std::chrono::nanoseconds,
                    int attempt) override {
    add("TokenAcquire " + type + " " + r + " " + std::to_string(attempt));
  }
  void TokenLifetime(const Context&, const std::string& type, std::chrono::nanoseconds d) override {
    // Keeps only zero or not, so expected lines do not depend on the clock.
    add("TokenLifetime " + type + (d == std::chrono::nanoseconds::zero() ? " zero" : " positive"));
  }
  void TokenRefresh(const Context&, const std::string& type, const std::string& r, std::chrono::nanoseconds,
                    bool) override {
    add("TokenRefresh " + type + " " + r);
  }
  std::vector<std::string> Lines() {
    // Returns a copy, so the caller can search it while hooks go on adding lines.
    std::lock_guard lock(mu_);
    return lines_;
  }

 private:
  void add(std::string line) {
    std::lock_guard lock(mu_);
    lines_.push_back(std::move(line));
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// The default expiry is the clock's epoch, which stands for a token without expiry.
inline auth::BearerToken Token(std::string text, std::chrono::system_clock::time_point expiry = {}) {
  return auth::BearerToken{std::move(text), expiry};
}

}  // namespace tarvix::auth::testing
