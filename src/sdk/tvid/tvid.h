// Resource IDs.
//
// Every resource of the platform has a typed ID: its resource type, the
// routing code of the place that serves it, a unique weak ID and an optional
// reserved part, written "<type>-<routing code><weak id>[--<reserved>]"
// (project-e00abc123). Each part is a text type with its own check.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::yamldoc {
class Node;
}

namespace tarvix::tvid {

namespace detail {

// A part of an ID: a text with its own rule (Tag::Valid).
template <class Tag>
class Part {
 public:
  Part() = default;
  explicit Part(std::string text) : text_(std::move(text)) {}
  bool IsValid() const { return Tag::Valid(text_); }
  const std::string& String() const { return text_; }
  friend bool operator==(const Part&, const Part&) = default;

 private:
  std::string text_;
};

struct TypeRule {
  static bool Valid(std::string_view text);
};
struct RoutingCodeRule {
  static bool Valid(std::string_view text);
};
struct WeakIDRule {
  static bool Valid(std::string_view text);
};
struct ReservedRule {
  static bool Valid(std::string_view text);
};

}  // namespace detail

// The resource type: 3 to 50 lower-case letters and digits, a letter first.
using Type = detail::Part<detail::TypeRule>;
// The routing code: a lower-case letter and two lower-case letters or digits.
using RoutingCode = detail::Part<detail::RoutingCodeRule>;
// The unique part: 2 to 72 lower-case letters, digits and "-", not ending in
// "-" and never holding "--".
using WeakID = detail::Part<detail::WeakIDRule>;
// The optional reserved part: empty, or 1 to 10 lower-case letters, digits and
// "-", not beginning with a digit.
using Reserved = detail::Part<detail::ReservedRule>;

// Check a text against a part's rule: "type %q is invalid", "routing code %q
// is invalid", "weak id %q is invalid", "reserved %q is invalid".
Result<Type> NewType(std::string_view text);
Result<RoutingCode> NewRoutingCode(std::string_view text);
Result<WeakID> NewWeakID(std::string_view text);
Result<Reserved> NewReserved(std::string_view text);

// The value forms a database driver hands to Scan: null, int64, float64,
// bool, bytes, text, time.
using DriverValue = std::variant<std::nullptr_t, std::int64_t, double, bool, std::vector<std::uint8_t>,
                                 std::string, std::chrono::system_clock::time_point>;

struct Tvid {
  tvid::Type Type;
  tvid::RoutingCode RoutingCode;
  tvid::WeakID WeakID;
  tvid::Reserved Reserved;

  // The text form: type, "-", routing code, weak ID, then "--" and the
  // reserved part when it is not empty.
  std::string Serialize() const;
  std::string String() const { return Serialize(); }

  // The first invalid part, in the order type, routing code, weak ID,
  // reserved: "type is invalid", "routingCode is invalid", "weak id is
  // invalid", "reserved is invalid". Nil when all are valid.
  Error Validate() const;

  // The database value: the text form, or "invalid TVID" when Validate fails.
  Result<std::string> Value() const;

  // The database scan: text and bytes are parsed (failures "parsing TVID
  // string: ..." and "parsing TVID []byte: ..."); any other source gives
  // "invalid TVID source type: <type>". Changes the ID only on success.
  Error Scan(const DriverValue& source);

  // The text form as a YAML scalar.
  yamldoc::Node MarshalYAML() const;

  // Decodes the node as a text ("decoding YAML node: ...") and parses it
  // ("parsing TVID from YAML: ..."). Changes the ID only on success.
  Error UnmarshalYAML(const yamldoc::Node& node);

  friend bool operator==(const Tvid&, const Tvid&) = default;
};

// The longest text that Parse looks at, in bytes.
inline constexpr std::size_t kMaxLength = 1024;

// Parses the text form: "empty string", "maximum TVID length exceeded" (over
// 1024 bytes, before any pattern is tried), "tvid %q does not match to %s"
// (with the whole-ID pattern), or the first failing part check in the order
// routing code, type, weak ID, reserved.
Result<Tvid> Parse(std::string_view text);

// Whether Parse accepts text, without making the ID or its error.
bool Valid(std::string_view text);

}  // namespace tarvix::tvid
