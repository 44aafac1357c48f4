// The logger that code holds and passes around: a cheap value over a shared
// handler. Levels are checked before a record is built, so a disabled debug
// call costs a virtual call and the construction of its arguments.
//
//   logger.Debug("request sent", log::String("method", name), log::Duration("took", d));
//
// A message written as a literal is the code's own wording and a record's
// keys are the code's names: the secrets gate reads only the values, and a
// message made at run time (see Message).
#pragma once

#include <chrono>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/log/handler.h"
#include "base/log/message.h"

namespace tarvix::log {

class Logger {
 public:
  // A logger that discards everything.
  Logger();
  // A null handler discards everything.
  explicit Logger(std::shared_ptr<Handler> handler);
  static Logger Discard();

  bool Enabled(Level level) const { return handler_->Enabled(level); }

  template <class... A>
  void Log(Level level, Message msg, A&&... attrs) const {
    if (!handler_->Enabled(level)) return;
    emit(level, msg, attrList(std::forward<A>(attrs)...));
  }
  void LogAttrs(Level level, Message msg, std::vector<Attr> attrs) const;
  // For a record whose texts the caller has filtered as a FilterHandler on
  // the way would: it passes that handler as it is.
  void LogFiltered(Level level, std::string_view msg, std::vector<Attr> attrs) const;

  template <class... A>
  void Debug(Message msg, A&&... attrs) const {
    Log(Level::kDebug, msg, std::forward<A>(attrs)...);
  }
  template <class... A>
  void Info(Message msg, A&&... attrs) const {
    Log(Level::kInfo, msg, std::forward<A>(attrs)...);
  }
  template <class... A>
  void Warn(Message msg, A&&... attrs) const {
    Log(Level::kWarn, msg, std::forward<A>(attrs)...);
  }
  template <class... A>
  void Error(Message msg, A&&... attrs) const {
    Log(Level::kError, msg, std::forward<A>(attrs)...);
  }

  // A logger whose records all carry attrs.
  template <class... A>
  Logger With(A&&... attrs) const {
    return WithAttrs(attrList(std::forward<A>(attrs)...));
  }
  Logger WithAttrs(std::vector<Attr> attrs) const;

  const std::shared_ptr<Handler>& handler() const { return handler_; }

 private:
  template <class... A>
  static std::vector<Attr> attrList(A&&... attrs) {
    static_assert((std::is_convertible_v<A, Attr> && ...), "log attributes are log::Attr values");
    std::vector<Attr> list;
    list.reserve(sizeof...(A));
    (list.push_back(std::forward<A>(attrs)), ...);
    return list;
  }

  // Stamps the time and hands the record over; a handler's write error has
  // nowhere to go and is dropped (handlers report it their own way).
  void emit(Level level, Message msg, std::vector<Attr> attrs, bool filtered = false) const;

  std::shared_ptr<Handler> handler_;
};

}  // namespace tarvix::log
