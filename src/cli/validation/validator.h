// Validation of a request against the rules its schema carries
// ((buf.validate.field), (buf.validate.oneof), (buf.validate.message)),
// including their expressions.
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}
namespace tarvix::mask {
struct Mask;
}  // namespace tarvix::mask

namespace tarvix::validation {

struct Violation {
  std::string field_path;  // "spec.network_interfaces[0].name"; empty for a message rule
  std::string rule_id;     // "required", "string.max_len", the id of an expression rule
  std::string message;     // "value is required"
};

// The error of a message that breaks rules. Its text lists the violations in
// order, one per line: "<path>: <message> [<rule id>]" ("<message> [<rule
// id>]" without a path).
class ValidationError : public errors::ErrorImpl {
 public:
  explicit ValidationError(std::vector<Violation> violations) : violations_(std::move(violations)) {}
  std::string Message() const override;
  const std::vector<Violation>& Violations() const { return violations_; }

 private:
  std::vector<Violation> violations_;
};

// Checks m against its schema's rules. Nil when valid; a ValidationError when
// rules are broken; a plain error when a rule cannot be evaluated (a bad
// expression, a rule kind that does not fit its field), which never counts as
// passing.
Error Validate(const google::protobuf::Message& m);

// Checks an update request m: the rules of the request itself (its own
// expressions and oneofs, and which of its fields are required) as for any
// request, and below its fields only the part that the update changes, as
// the mask changed names it; the fields it leaves alone keep whatever the
// service holds, so their rules do not apply. A field that changed whole (a
// leaf of the mask) is checked with everything below it. A rule below the
// request that looks at more than one field (an expression rule, a oneof)
// applies when every field it reads changes. An empty mask changes nothing.
Error ValidateChanges(const google::protobuf::Message& m, const mask::Mask& changed);

}  // namespace tarvix::validation
