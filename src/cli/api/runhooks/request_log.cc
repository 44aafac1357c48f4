/*
 * Passes the key and request on to the shared message redaction and adds no rule of its own.
 */
#include "cli/api/runhooks/request_log.h"

#include "sdk/proto/redact/log_value.h"

namespace tarvix::runhooks {

log::Attr RequestAttr(std::string key, const google::protobuf::Message& request) {
  return redact::MessageAttr(std::move(key), request);
}

}  // namespace tarvix::runhooks
