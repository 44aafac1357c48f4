// Helpers for the well-known types that have JSON forms of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace google::protobuf {
class Descriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::marshal {

inline constexpr std::string_view kNullValueName = "google.protobuf.NullValue";

// True for the well-known types whose JSON form is not an object of their
// fields (Timestamp, Duration, wrappers, Struct, Value, ListValue, FieldMask,
// Any) and for Empty: packed into an Any, their JSON goes under "value".
bool HasOwnJSONForm(const google::protobuf::Descriptor* type);

// The message type an Any's type URL names: the part after the last "/",
// looked up among the messages compiled into the program; nullptr if unknown.
const google::protobuf::Descriptor* FindAnyType(std::string_view typeURL);

// The packed message of an Any, its type found by FindAnyType.
Result<std::unique_ptr<google::protobuf::Message>> UnpackAny(std::string_view typeURL,
                                                             std::string_view value);

// "2024-05-01T10:00:00Z" with 0, 3, 6 or 9 fraction digits; seconds must lie
// in years 1 to 9999 and nanos in [0, 1e9).
Result<std::string> FormatTimestamp(int64_t seconds, int32_t nanos);

// Whether FormatTimestamp takes the value.
bool TimestampInRange(int64_t seconds, int32_t nanos);

// "1s", "1.500s", "-0.000001s": seconds within ±315576000000, nanos of the
// same sign within ±999999999.
Result<std::string> FormatDuration(int64_t seconds, int32_t nanos);

// Whether FormatDuration takes the value.
bool DurationInRange(int64_t seconds, int32_t nanos);

// A FieldMask path in its JSON form: "spec.boot_disk" gives "spec.bootDisk".
// Fails for a path that is not dot-separated identifiers or whose lowerCamel
// form would not read back as the same path.
Result<std::string> FieldMaskPathToJSON(std::string_view path);

}  // namespace tarvix::marshal
