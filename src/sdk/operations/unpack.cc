/*
 * Checks and converts what an operation message carries: timestamps, packed payloads and statuses.
 * A timestamp should pass validateTimestamp before toTime, which checks no calendar range and
 * clamps what nanoseconds cannot hold. Unpacking reports every failure as null, so a caller cannot
 * tell an absent payload from a broken one.
 */
#include "sdk/operations/unpack.h"

#include <fmt/format.h>
#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/timestamp.pb.h>

#include <limits>

#include "google/rpc/status.pb.h"
#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::operations {
namespace {

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z in Unix seconds.
constexpr int64_t kMinSeconds = -62135596800;
constexpr int64_t kMaxSeconds = 253402300799;

// Zero fields are left out: 5 s and 7 ns give "seconds:5 nanos:7", and an all-zero timestamp gives
// an empty text.
std::string timestampText(const google::protobuf::Timestamp& ts) {
  std::string out;
  if (ts.seconds() != 0) out += fmt::format("seconds:{}", ts.seconds());
  if (ts.nanos() != 0) out += fmt::format("{}nanos:{}", out.empty() ? "" : " ", ts.nanos());
  return out;
}

}  // namespace

Error validateTimestamp(const google::protobuf::Timestamp* ts) {
  if (!ts) return errors::New("invalid nil Timestamp");
  if (ts->seconds() < kMinSeconds) {
    return errors::New(fmt::format("timestamp ({}) before 0001-01-01", timestampText(*ts)));
  }
  if (ts->seconds() > kMaxSeconds) {
    return errors::New(fmt::format("timestamp ({}) after 9999-12-31", timestampText(*ts)));
  }
  // Nanos count forward even before 1970, so -1 s with 500000000 ns is half a second before the
  // epoch and negative nanos are refused.
  if (ts->nanos() < 0 || ts->nanos() >= 1000000000) {
    return errors::New(fmt::format("timestamp ({}) has out-of-range nanos", timestampText(*ts)));
  }
  return Error();
}

Time toTime(const google::protobuf::Timestamp& ts) {
  using std::chrono::nanoseconds;
  // The limit is 9223372035 s. One second more plus 900000000 ns would overflow int64, hence the
  // -1. Dates after the year 2262 therefore saturate.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000000000 - 1;
  if (ts.seconds() > kLimit) return Time(nanoseconds(std::numeric_limits<int64_t>::max()));
  if (ts.seconds() < -kLimit) return Time(nanoseconds(std::numeric_limits<int64_t>::min()));
  return Time(nanoseconds(ts.seconds() * 1000000000 + ts.nanos()));
}

std::shared_ptr<const google::protobuf::Message> unmarshalNotEmpty(const google::protobuf::Any* any) {
  if (!any || any->type_url().empty()) return nullptr;
  const std::string& url = any->type_url();
  const size_t slash = url.rfind('/');
  // The type name follows the last slash: "host/pkg.Type" gives "pkg.Type", and a URL without a
  // slash is taken whole.
  const std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  if (name == "google.protobuf.Empty") return nullptr;
  const auto* desc = schemadocs::FindMessageType(name);
  if (!desc) return nullptr;
  const auto* prototype = schemadocs::GeneratedPrototype(*desc);
  if (!prototype) return nullptr;
  std::shared_ptr<google::protobuf::Message> msg(prototype->New());
  if (!msg->ParseFromString(any->value())) return nullptr;
  return msg;
}

status::Status toStatus(const google::rpc::Status& st) {
  status::Status out;
  out.code = static_cast<status::Code>(st.code());
  out.message = st.message();
  // Details stay packed as type URL and bytes, so a type unknown here is kept too.
  for (const auto& d : st.details()) out.details.push_back({d.type_url(), d.value()});
  return out;
}

}  // namespace tarvix::operations
