// Request and response messages in debug records: as structured values,
// with the values of fields marked sensitive or credentials hidden.
#pragma once

#include <memory>

#include "base/log/value.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::engine {

// A redacted copy of message, rendered as JSON when the record is written.
std::shared_ptr<const log::LogValuer> MessageLogValue(const google::protobuf::Message& message);

}  // namespace tarvix::engine
