// A log handler that keeps every record in memory, for tests.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/logging/logger.h"

namespace tarvix::sdklog {

class RecordingHandler : public Handler {
 public:
  struct Record {
    Level level;
    std::string message;
    std::vector<Attr> attrs;
    // The value of the first attribute named key, or "".
    std::string Value(std::string_view key) const {
      for (const auto& a : attrs) {
        if (a.key == key) return a.value;
      }
      return "";
    }
  };

  bool Enabled(Level) const override { return true; }
  void Handle(Level level, Message message, const std::vector<Attr>& attrs) override {
    std::lock_guard lock(mu_);
    records_.push_back(Record{level, std::string(message.Text()), attrs});
  }
  // The records whose message is message.
  std::vector<Record> Find(std::string_view message) const {
    std::lock_guard lock(mu_);
    std::vector<Record> out;
    for (const auto& r : records_) {
      if (r.message == message) out.push_back(r);
    }
    return out;
  }

 private:
  mutable std::mutex mu_;
  std::vector<Record> records_;
};

}  // namespace tarvix::sdklog
