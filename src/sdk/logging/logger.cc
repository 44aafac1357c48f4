#include "sdk/logging/logger.h"

namespace tarvix::sdklog {

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warn:
      return "WARN";
    case Level::Error:
      return "ERROR";
  }
  return "INFO";
}

Logger Logger::With(std::vector<Attr> attrs) const {
  Logger out = *this;
  for (auto& a : attrs) out.attrs_.push_back(std::move(a));
  return out;
}

void Logger::Log(Level level, std::string_view message, std::vector<Attr> attrs) const {
  if (!Enabled(level)) return;
  if (attrs_.empty()) {
    handler_->Handle(level, message, attrs);
    return;
  }
  std::vector<Attr> all = attrs_;
  for (auto& a : attrs) all.push_back(std::move(a));
  handler_->Handle(level, message, all);
}

std::string RecordingHandler::Record::Value(std::string_view key) const {
  for (const auto& a : attrs) {
    if (a.key == key) return a.value;
  }
  return "";
}

void RecordingHandler::Handle(Level level, std::string_view message, const std::vector<sdklog::Attr>& attrs) {
  std::lock_guard lock(mu_);
  records_.push_back(Record{level, std::string(message), attrs});
}

std::vector<RecordingHandler::Record> RecordingHandler::Records() const {
  std::lock_guard lock(mu_);
  return records_;
}

std::vector<RecordingHandler::Record> RecordingHandler::Find(std::string_view message) const {
  std::vector<Record> out;
  for (auto& r : Records()) {
    if (r.message == message) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace tarvix::sdklog
