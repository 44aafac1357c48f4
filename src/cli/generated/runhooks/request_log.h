// How a request appears in the debug records of generated run functions:
// through its log redaction, never with sensitive values in the clear.
#pragma once

#include <functional>
#include <string>

#include "base/log/value.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::runhooks {

// The logged form of a request. The module that owns log redaction
// registers its own at program start.
using RequestLogValue = std::function<log::Value(const google::protobuf::Message& request)>;

void SetRequestLogValue(RequestLogValue fn);

// The attribute key=<logged form>. Without a registered form the request is
// written in the compact text form with every field marked sensitive or
// credentials cleared.
log::Attr RequestAttr(std::string key, const google::protobuf::Message& request);

// The compact text form of a copy of the request whose sensitive and
// credential fields are cleared.
std::string redactedText(const google::protobuf::Message& request);

}  // namespace tarvix::runhooks
