// How a request appears in the debug records of generated run functions:
// through the log redaction of API messages, never with sensitive values in
// the clear.
#pragma once

#include <string>

#include "base/log/value.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::runhooks {

// The attribute key=<redacted form of the request>: sensitive values
// hidden, credential tokens cut to their displayable part, packed messages
// redacted too. The copy is made now, its text only when a record is
// written.
log::Attr RequestAttr(std::string key, const google::protobuf::Message& request);

}  // namespace tarvix::runhooks
