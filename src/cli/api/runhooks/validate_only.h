// The assistant's validate-only mode of generated commands: the request is
// checked against the schema's validation rules and nothing is sent. The
// validator is registered at program start by the module that implements
// the rules.
#pragma once

#include <functional>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
class MethodDescriptor;
}  // namespace google::protobuf
namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli
namespace tarvix::mask {
struct Mask;
}  // namespace tarvix::mask

namespace tarvix::runhooks {

// Nil for a valid request, else the violations. changed: null to check the
// whole request, else the part of it that an update changes, whose rules
// alone apply.
using RequestValidator =
    std::function<Error(const google::protobuf::Message& request, const mask::Mask* changed)>;

void SetRequestValidator(RequestValidator validator);

// Outside validate-only mode: false, nothing checked. In it: true for a
// valid request (the caller ends the run successfully, printing nothing and
// calling nothing); a BadInputError "validation failed: <violations>" for
// an invalid one; an InternalError when no validator is registered.
Result<bool> ValidateOnly(const google::protobuf::Message& request);

// The same with the mode given, and for an update the part of the request
// that it changes (null: the whole request).
Result<bool> validateOnlyIn(bool validateOnlyMode, const google::protobuf::Message& request,
                            const mask::Mask* changed = nullptr);

// The request as the call of method would send it: an empty parent that the
// service client fills from the profile's parent or tenant ID is filled the
// same way, so that validate-only mode checks what would go out. The IDs
// come from the SDK, or from the profile when the assistant's settings skip
// setting the SDK up. A profile that cannot be read is its error, unchanged.
Error FillParentAsSent(const Context& ctx, const cli::Deps& deps, const google::protobuf::MethodDescriptor& method,
                       google::protobuf::Message& request);

}  // namespace tarvix::runhooks
