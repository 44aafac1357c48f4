/*
 * Folds the field errors of a value into one error whose text quotes each cause, while Unwrap
 * hands out the causes without their names.
 */
#include "o11y/lokiapi/validate.h"

#include <fmt/format.h>

#include <cmath>

namespace tarvix::lokiapi {

std::string ValidationError::Message() const {
  std::string out = "invalid:";
  // Nested errors keep their prefix: field a holding field b with cause x gives "invalid: a
  // (invalid: b (x))".
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) out += ',';
    out += ' ';
    out += fields_[i].Name;
    out += " (";
    out += fields_[i].Error.Message();
    out += ')';
  }
  return out;
}

std::vector<errors::Error> ValidationError::Unwrap() const {
  std::vector<errors::Error> out;
  for (const FieldError& f : fields_) out.push_back(f.Error);
  return out;
}

errors::Error NewValidationError(std::vector<FieldError> fields) {
  if (fields.empty()) return errors::Error();
  return errors::Error(std::make_shared<ValidationError>(std::move(fields)));
}

errors::Error ValidateFloat(double v) {
  if (std::isnan(v)) return errors::New("float: value NaN is not a number");
  // NaN has already returned, so the sign alone tells the infinities apart.
  if (std::isinf(v)) return errors::New(fmt::format("float: value {}Inf is infinite", v > 0 ? "+" : "-"));
  return errors::Error();
}

errors::Error NilIsInvalid() { return errors::New("nil is invalid value"); }

}  // namespace tarvix::lokiapi
