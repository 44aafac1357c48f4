// Where log records go. A handler decides which levels it takes, formats and
// writes records, and can be derived with attributes added to every record.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "base/log/level.h"
#include "base/log/record.h"

namespace tarvix::log {

class Handler {
 public:
  virtual ~Handler() = default;
  // Asked before a record is built, so that disabled levels cost nothing.
  virtual bool Enabled(Level level) const = 0;
  virtual Error Handle(const Record& record) = 0;
  // A handler that writes attrs with every record, after the handler's own.
  virtual std::shared_ptr<Handler> WithAttrs(std::vector<Attr> attrs) const = 0;
};

// Takes no level and writes nothing.
class DiscardHandler : public Handler {
 public:
  bool Enabled(Level) const override { return false; }
  Error Handle(const Record&) override { return Error(); }
  std::shared_ptr<Handler> WithAttrs(std::vector<Attr>) const override;
};

// Hands each record to every handler that takes its level; their errors are
// joined.
class FanoutHandler : public Handler {
 public:
  explicit FanoutHandler(std::vector<std::shared_ptr<Handler>> handlers);
  bool Enabled(Level level) const override;
  Error Handle(const Record& record) override;
  std::shared_ptr<Handler> WithAttrs(std::vector<Attr> attrs) const override;

 private:
  std::vector<std::shared_ptr<Handler>> handlers_;
};

// Rewrites a text before it is written, such as to hide the secrets in it.
using TextFilter = std::string (*)(std::string_view text);
// The same for an error's message, which knows where it quotes texts from
// elsewhere.
using QuotedTextFilter = std::string (*)(const errors::QuotedText& text);

// Which texts of a record a FilterHandler rewrites.
enum class FilterScope {
  // Its message, each key, each value that is text or an error's message.
  kEveryText,
  // Only those that may quote a text from elsewhere: the values, and a
  // message the code did not write as a literal. A literal message and the
  // keys are the code's own words: a secret that is also one of its words
  // ("complete") leaves "CLI command completed" whole.
  kQuotedText,
};

// Passes the texts of a record that scope names (in groups and in what a
// LogValuer gives too) through filter (an error's message through
// quotedFilter, where there is one), and those of WithAttrs when they are
// given, and hands the filtered record on: the handlers behind it share one
// filtering of each record, and one resolving of its LogValuers. A record
// marked filtered passes as it is.
class FilterHandler : public Handler {
 public:
  FilterHandler(std::shared_ptr<Handler> next, TextFilter filter, FilterScope scope = FilterScope::kEveryText,
                QuotedTextFilter quotedFilter = nullptr);
  bool Enabled(Level level) const override;
  Error Handle(const Record& record) override;
  std::shared_ptr<Handler> WithAttrs(std::vector<Attr> attrs) const override;

 private:
  std::shared_ptr<Handler> next_;
  TextFilter filter_;
  FilterScope scope_;
  QuotedTextFilter quotedFilter_;
};

}  // namespace tarvix::log
