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

class TextHandler : public Handler {
 public:
  // Takes records at min_level and above. (A FilterHandler in front of it
  // rewrites the texts before they are quoted.)
  explicit TextHandler(std::shared_ptr<io::Writer> out, Level min_level = Level::kInfo);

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
  TextHandler(std::shared_ptr<Output> out, Level min_level, std::string preformatted);

  std::shared_ptr<Output> out_;
  Level min_level_;
  std::string preformatted_;  // " k=v ..." of the attributes given by WithAttrs
};

}  // namespace tarvix::log
