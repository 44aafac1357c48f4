#include "cli/api/runhooks/validate_only.h"

#include <mutex>

#include "cli/aiassistant/assistant_env.h"
#include "cli/errors/kinds.h"

namespace tarvix::runhooks {
namespace {

std::mutex& validatorMutex() {
  static std::mutex m;
  return m;
}

RequestValidator& validatorSlot() {
  static RequestValidator v;
  return v;
}

}  // namespace

void SetRequestValidator(RequestValidator validator) {
  std::lock_guard lock(validatorMutex());
  validatorSlot() = std::move(validator);
}

Result<bool> validateOnlyIn(bool validateOnlyMode, const google::protobuf::Message& request,
                            const mask::Mask* changed) {
  if (!validateOnlyMode) return false;
  RequestValidator validator;
  {
    std::lock_guard lock(validatorMutex());
    validator = validatorSlot();
  }
  if (!validator) {
    return clierrors::NewInternalError(errors::New("create validator: no request validator is registered"));
  }
  if (Error err = validator(request, changed)) {
    return clierrors::NewBadInputError(errors::Wrap(err, "validation failed"));
  }
  return true;
}

Result<bool> ValidateOnly(const google::protobuf::Message& request) {
  return validateOnlyIn(aiassistant::IsValidateOnly(), request);
}

}  // namespace tarvix::runhooks
