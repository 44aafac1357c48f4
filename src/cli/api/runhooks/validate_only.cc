/*
 * Checks a request in validate-only mode with a validator kept in one process-wide slot, and fills
 * a parent the way a real call would. SetRequestValidator writes the slot and validateOnlyIn reads
 * it, both under the same mutex. Neither validation function fills the parent, so a caller that
 * wants it checked must run FillParentAsSent first.
 */
#include "cli/api/runhooks/validate_only.h"

#include <mutex>

#include "cli/aiassistant/assistant_env.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "sdk/config/reader/reader.h"
#include "sdk/sdk.h"
#include "sdk/services/autofill.h"
#include "sdk/services/fill_rule.h"

namespace tarvix::runhooks {
namespace {

std::mutex& validatorMutex() {
  static std::mutex m;
  return m;
}

// Built on first use, so registration works during static initialization too, whatever order the
// modules start in.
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
    // Copied so that the validator runs with the mutex released; a slow one blocks nobody, and one
    // that calls SetRequestValidator does not deadlock.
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

Error FillParentAsSent(const Context& ctx, const cli::Deps& deps, const google::protobuf::MethodDescriptor& method,
                       google::protobuf::Message& request) {
  const services::ParentFill fill = services::ParentFillOf(method);
  // Leaves before the profile is loaded, so an unreadable profile cannot fail a method that has no
  // parent to fill.
  if (fill.kind == services::FillKind::None) return nullptr;
  std::string parentID, tenantID;
  if (deps.SDK) {
    parentID = deps.SDK->ParentID();
    tenantID = deps.SDK->TenantID();
  } else if (deps.SDKConfig) {
    TARVIX_RETURN_IF_ERROR(deps.SDKConfig->LoadIfNeeded(ctx));
    parentID = deps.SDKConfig->ParentID();
    tenantID = deps.SDKConfig->TenantID();
  }
  services::AutoFillParentID(fill, request, parentID, tenantID);
  return nullptr;
}

}  // namespace tarvix::runhooks
