// A flag bound to a protocol-buffer duration ("1h30m", "300ms", "-1.5s").
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/command/flags.h"

namespace google::protobuf {
class Duration;
}  // namespace google::protobuf

namespace tarvix::flags {

class DurationFlag : public command::FlagValue {
 public:
  DurationFlag();
  ~DurationFlag() override;

  // Empty while unset, else the duration in unit notation ("1h30m0s").
  std::string String() const override;
  // Unchanged on a parse error.
  Error Set(std::string_view text) override;
  std::string Type() const override { return "duration"; }

  // Null while unset.
  const google::protobuf::Duration* Value() const { return value.get(); }

 private:
  std::unique_ptr<google::protobuf::Duration> value;
};

}  // namespace tarvix::flags
