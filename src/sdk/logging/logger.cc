/*
 * Builds log records and passes them to the handler, with the logger's own attributes merged in
 * front of the record's. Records below the handler's enabled levels are dropped before any
 * merging.
 */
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
  // Reached only for a value outside the enumerators, such as Level 2 made by a cast.
  return "INFO";
}

Attr ErrorAttr(std::string key, const tarvix::Error& err) {
  errors::QuotedText message = err.QuotedMessage();
  return {std::move(key), std::move(message.text), std::move(message.quotes)};
}

Logger Logger::With(std::vector<Attr> attrs) const {
  // Works on a copy, so this logger keeps its attributes while both share one handler.
  Logger out = *this;
  for (auto& a : attrs) out.attrs_.push_back(std::move(a));
  return out;
}

void Logger::Log(Level level, Message message, std::vector<Attr> attrs) const {
  // Enabled is also false without a handler, so handler_ is never null below.
  if (!Enabled(level)) return;
  if (attrs_.empty()) {
    handler_->Handle(level, message, attrs);
    return;
  }
  std::vector<Attr> all = attrs_;
  for (auto& a : attrs) all.push_back(std::move(a));
  handler_->Handle(level, message, all);
}

void Logger::LogHidden(Level level, std::string_view message, std::vector<Attr> attrs) const {
  if (!attrs_.empty()) return Log(level, Message(message), std::move(attrs));
  if (Enabled(level)) handler_->HandleHidden(level, message, attrs);
}

}  // namespace tarvix::sdklog
