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

}  // namespace tarvix::validation
