// Reading an operation message: the checks every version of it must pass,
// its timestamps and its packed payloads.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "base/text/rfc3339.h"
#include "sdk/status/status.h"

namespace google::protobuf {
class Any;
class Message;
class Timestamp;
}  // namespace google::protobuf
namespace google::rpc {
class Status;
}  // namespace google::rpc

namespace tarvix::operations {

using Time = text::TimePoint;
// Header name (as the message gives it) → values.
using HeaderMap = std::map<std::string, std::vector<std::string>>;

// Nil for a valid timestamp; "invalid nil Timestamp" when ts is null, else
// the range failure.
Error validateTimestamp(const google::protobuf::Timestamp* ts);

// ts as a time point (saturating outside the representable range).
Time toTime(const google::protobuf::Timestamp& ts);

// The message packed in any, resolved through the process-wide registry;
// null for no payload, an empty type URL, google.protobuf.Empty, an unknown
// type or bytes that do not parse.
std::shared_ptr<const google::protobuf::Message> unmarshalNotEmpty(const google::protobuf::Any* any);

// A copy of a google.rpc.Status as the SDK's status value.
status::Status toStatus(const google::rpc::Status& st);

// The checks of an operation message, all failures joined one per line:
// "id: empty operation ID", "created_at: …", "finished_at: …".
template <class Msg>
Error validateOperation(const Msg& m) {
  std::vector<Error> failures;
  if (m.id().empty()) failures.push_back(errors::New("id: empty operation ID"));
  if (Error e = validateTimestamp(m.has_created_at() ? &m.created_at() : nullptr)) {
    failures.push_back(errors::Wrap(e, "created_at"));
  }
  if (m.has_finished_at()) {
    if (Error e = validateTimestamp(&m.finished_at())) failures.push_back(errors::Wrap(e, "finished_at"));
  }
  return errors::Join(std::move(failures));
}

// The request headers of an operation message.
template <class Map>
HeaderMap requestHeadersOf(const Map& headers) {
  HeaderMap out;
  for (const auto& [name, header] : headers) {
    out[name] = std::vector<std::string>(header.values().begin(), header.values().end());
  }
  return out;
}

}  // namespace tarvix::operations
