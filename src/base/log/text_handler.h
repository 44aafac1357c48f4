// Writes each record as one line of key=value pairs:
//   time=2026-12-16T19:46:35.123+01:00 level=DEBUG msg="CLI command failed" error="unknown command \"x\""
// Keys and values are quoted (double-quoted, C-style escapes) when they are
// empty or contain a space, '=', '"', a control or other non-printable
// character or invalid UTF-8. Groups become dotted keys ("profile.name=x").
// Times are RFC 3339 with milliseconds and the local offset; durations use
// unit notation ("1m30s"); errors are written as their message.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/io/io.h"
#include "base/log/handler.h"

namespace tarvix::log {

// Rewrites a text before it is written, such as to hide the secrets in it.
using TextFilter = std::string (*)(std::string_view text);

class TextHandler : public Handler {
 public:
  // Takes records at min_level and above. Every text of a record (its
  // message, each key and each value that is text or an error's message,
  // those of WithAttrs too) passes filter, when there is one, before it is
  // quoted.
  explicit TextHandler(std::shared_ptr<io::Writer> out, Level min_level = Level::kInfo, TextFilter filter = nullptr);

  bool Enabled(Level level) const override;
  // One Write call per record, under a lock shared with the handlers derived
  // from this one, so that lines never interleave.
  Error Handle(const Record& record) override;
  std::shared_ptr<Handler> WithAttrs(std::vector<Attr> attrs) const override;

 private:
  struct Output {
    std::shared_ptr<io::Writer> writer;
    std::mutex mu;
  };
  TextHandler(std::shared_ptr<Output> out, Level min_level, TextFilter filter, std::string preformatted);

  std::shared_ptr<Output> out_;
  Level min_level_;
  TextFilter filter_;
  std::string preformatted_;  // " k=v ..." of the attributes given by WithAttrs
};

}  // namespace tarvix::log
