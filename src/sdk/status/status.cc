/*
 * Converts between statuses, error values and text. NewError wraps a status in a StatusError node,
 * and the lookups find that node again through errors::As, even under wrapping.
 */
#include "sdk/status/status.h"

#include <array>

namespace tarvix::status {

std::string CodeName(Code code) {
  // Indexed by the numeric code, so the order must match the Code enum: NotFound is 5 and sits at
  // index 5.
  static constexpr std::array<std::string_view, 17> kNames = {
      "OK",       "Canceled",          "Unknown",            "InvalidArgument", "DeadlineExceeded", "NotFound",
      "AlreadyExists", "PermissionDenied", "ResourceExhausted", "FailedPrecondition", "Aborted",  "OutOfRange",
      "Unimplemented", "Internal",      "Unavailable",        "DataLoss",        "Unauthenticated",
  };
  const int n = static_cast<int>(code);
  // Checks both ends because a cast can give Code any int, including a negative one.
  if (n >= 0 && n < static_cast<int>(kNames.size())) return std::string(kNames[n]);
  return "Code(" + std::to_string(n) + ")";
}

errors::QuotedText StatusError::QuotedMessage() const {
  errors::QuotedText out;
  out.Add("rpc error: code = ").Add(CodeName(status_.code)).Add(" desc = ").Quote(status_.message);
  return out;
}

Error NewError(Status status) {
  if (status.code == Code::OK) return Error();
  return Error(std::make_shared<StatusError>(std::move(status)));
}

Error NewError(Code code, std::string message) { return NewError(Status{code, std::move(message), {}}); }

std::optional<Status> StatusFromError(const Error& err) {
  // Copies the status, so the result does not depend on err staying alive.
  if (const auto* s = errors::As<StatusError>(err)) return s->GetStatus();
  return std::nullopt;
}

std::optional<Code> CodeFromError(const Error& err) {
  // Reads the code directly, without copying the message and details.
  if (const auto* s = errors::As<StatusError>(err)) return s->GetStatus().code;
  return std::nullopt;
}

}  // namespace tarvix::status
