// The SDK's structured logger: records with a level, a message and key=value
// attributes, handed to a pluggable handler. The CLI plugs its own logger in
// through a handler; without one the SDK logs nowhere.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/log/message.h"

namespace tarvix::sdklog {

// A record's message: a literal is the SDK's own wording, any other text
// may quote one from elsewhere (see log::Message).
using Message = log::Message;

enum class Level : int { Debug = -4, Info = 0, Warn = 4, Error = 8 };

// "DEBUG", "INFO", "WARN", "ERROR".
std::string_view LevelName(Level level);

struct Attr {
  std::string key;
  std::string value;
  // Where value quotes texts from elsewhere (see errors::QuotedText).
  std::vector<std::pair<size_t, size_t>> quotes = {};
};

// err's message as the value of key, with where it quotes a server's texts.
Attr ErrorAttr(std::string key, const tarvix::Error& err);

class Handler {
 public:
  virtual ~Handler() = default;
  virtual bool Enabled(Level level) const = 0;
  // attrs holds the logger's own attributes first, then the record's.
  virtual void Handle(Level level, Message message, const std::vector<Attr>& attrs) = 0;
  // The same for a record whose texts had their secrets hidden by the one
  // who logs it, so that a gate on the way need not search them again.
  virtual void HandleHidden(Level level, std::string_view message, const std::vector<Attr>& attrs) {
    Handle(level, Message(message), attrs);
  }
};

// Cheap to copy; an empty logger (no handler) drops every record.
class Logger {
 public:
  Logger() = default;
  explicit Logger(std::shared_ptr<Handler> handler) : handler_(std::move(handler)) {}

  // A logger that adds attrs to every record.
  Logger With(std::vector<Attr> attrs) const;
  bool Enabled(Level level) const { return handler_ && handler_->Enabled(level); }
  void Log(Level level, Message message, std::vector<Attr> attrs = {}) const;
  // Log for a message and attributes whose secrets the caller has hidden
  // (the logger's own attributes, if any, still pass the gate).
  void LogHidden(Level level, std::string_view message, std::vector<Attr> attrs) const;
  void Debug(Message message, std::vector<Attr> attrs = {}) const {
    Log(Level::Debug, message, std::move(attrs));
  }
  void Info(Message message, std::vector<Attr> attrs = {}) const {
    Log(Level::Info, message, std::move(attrs));
  }
  void Warn(Message message, std::vector<Attr> attrs = {}) const {
    Log(Level::Warn, message, std::move(attrs));
  }
  void Error(Message message, std::vector<Attr> attrs = {}) const {
    Log(Level::Error, message, std::move(attrs));
  }
  const std::shared_ptr<Handler>& GetHandler() const { return handler_; }

 private:
  std::shared_ptr<Handler> handler_;
  std::vector<Attr> attrs_;
};

}  // namespace tarvix::sdklog
