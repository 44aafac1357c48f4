// A flag bound to a protocol-buffer timestamp, written in RFC 3339.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/command/flags.h"

namespace google::protobuf {
class Timestamp;
}  // namespace google::protobuf

namespace tarvix::flags {

class TimestampFlag : public command::FlagValue {
 public:
  TimestampFlag();
  ~TimestampFlag() override;

  // Empty while unset, else the instant in UTC ("2024-05-01T10:00:00.5Z").
  std::string String() const override;
  // Any offset is accepted; the instant is kept. Unchanged on a parse error.
  Error Set(std::string_view text) override;
  std::string Type() const override { return "timestamp"; }

  // Null while unset.
  const google::protobuf::Timestamp* Value() const { return value.get(); }

 private:
  std::unique_ptr<google::protobuf::Timestamp> value;
};

}  // namespace tarvix::flags
