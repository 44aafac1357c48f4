// The human-readable form of an API resource that `describe` prints:
// labelled fields with nested blocks indented by two blanks, values aligned
// in columns, times and error statuses in words, and the resource's
// recurring events as a table with their ages. Any message is walked through
// its schema; only resource metadata (printed flat), recurring events,
// timestamps and statuses are recognised by their type names.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::mk8s {

struct PrettyOptions {
  // The most lines of an event message that are shown; 0 shows them whole.
  int64_t maxMessageSize = 5;
  bool color = false;
  // The instant the ages of events are counted to.
  std::chrono::system_clock::time_point now;
};

// The text, without a line break at its end.
std::string MarshalPretty(const google::protobuf::Message& message, const PrettyOptions& options);

// "parent_id" gives "Parent ID", "ipv4_address" "IPv4 Address",
// "HTTPServer" "HTTP Server"; a name with characters other than letters,
// digits, "_" and "-" stays as it is.
std::string SmartPrettyLabel(std::string_view name);

// Kubernetes' short form of a duration: "45s", "3m20s", "115m", "5h12m",
// "3d4h", "2y15d"; "<invalid>" below -1s.
std::string HumanDuration(std::chrono::nanoseconds d);

}  // namespace tarvix::mk8s
