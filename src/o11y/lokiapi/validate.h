// Validation errors of the log API types: a list of field errors, each a
// name (a JSON key, a field name or "[i]") and a cause, written
// "invalid: data (field required), status (field required)".
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::lokiapi {

struct FieldError {
  std::string Name;
  errors::Error Error;
};

class ValidationError : public errors::ErrorImpl {
 public:
  explicit ValidationError(std::vector<FieldError> fields) : fields_(std::move(fields)) {}
  std::string Message() const override;
  std::vector<errors::Error> Unwrap() const override;
  const std::vector<FieldError>& Fields() const { return fields_; }

 private:
  std::vector<FieldError> fields_;
};

// Nil when fields is empty, else a ValidationError.
errors::Error NewValidationError(std::vector<FieldError> fields);

// Collects the field errors of one value; nil causes are left out.
class FieldErrors {
 public:
  void Add(std::string name, errors::Error cause) {
    if (cause) fields_.push_back({std::move(name), std::move(cause)});
  }
  errors::Error Result() { return NewValidationError(std::move(fields_)); }

 private:
  std::vector<FieldError> fields_;
};

// "float: value NaN is not a number", "float: value +Inf is infinite"; nil
// for a finite number.
errors::Error ValidateFloat(double v);

// The cause for a required list that is null: "nil is invalid value".
errors::Error NilIsInvalid();

}  // namespace tarvix::lokiapi
