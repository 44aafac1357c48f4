/*
 * Builds records and hands them to the shared handler. Both constructors put a DiscardHandler
 * where none is given, so the methods call through handler_ without a null check. emit does not
 * test the level again; its callers do that first.
 */
#include "base/log/logger.h"

namespace tarvix::log {

Logger::Logger() : handler_(std::make_shared<DiscardHandler>()) {}

Logger::Logger(std::shared_ptr<Handler> handler)
    : handler_(handler ? std::move(handler) : std::make_shared<DiscardHandler>()) {}

Logger Logger::Discard() { return Logger(); }

void Logger::LogAttrs(Level level, Message msg, std::vector<Attr> attrs) const {
  if (!handler_->Enabled(level)) return;
  emit(level, msg, std::move(attrs));
}

void Logger::LogFiltered(Level level, std::string_view msg, std::vector<Attr> attrs) const {
  if (!handler_->Enabled(level)) return;
  emit(level, msg, std::move(attrs), true);
}

void Logger::emit(Level level, Message msg, std::vector<Attr> attrs, bool filtered) const {
  Record record;
  record.time = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  record.level = level;
  // Message only views the caller's characters, so the record takes its own copy.
  record.message.assign(msg.Text());
  record.fixedMessage = msg.Fixed();
  record.attrs = std::move(attrs);
  record.filtered = filtered;
  (void)handler_->Handle(record);
}

Logger Logger::WithAttrs(std::vector<Attr> attrs) const {
  // With nothing to add, the copy keeps the very same handler.
  if (attrs.empty()) return *this;
  return Logger(handler_->WithAttrs(std::move(attrs)));
}

}  // namespace tarvix::log
