/*
 * Decides whether a failed call deserves another attempt. The rules run from the most explicit
 * evidence to the loosest: context state, service details, gRPC status, then network errors and
 * message text. The helpers search wrapped errors as well as the outermost one.
 */
#include "sdk/pipeline/retriable.h"

#include "base/context/context.h"
#include "sdk/serviceerror/serviceerror.h"
#include "sdk/status/status.h"

namespace tarvix::pipeline {
namespace {

constexpr std::string_view kHTTPStatusMarker = "unexpected HTTP status code received from server: ";

bool isNetworkError(const Error& err) {
  bool found = false;
  errors::Walk(err, [&](const Error& e) {
    const auto* n = dynamic_cast<const NetworkError*>(e.get());
    // found is overwritten at each visit, so the callback returns false on a match to keep a later
    // error from erasing it.
    found = n && n->Timeout();
    return !found;
  });
  return found;
}

bool isTransportError(const Error& err) {
  bool found = false;
  errors::Walk(err, [&](const Error& e) {
    const auto* n = dynamic_cast<const NetworkError*>(e.get());
    if (n && n->Op() == "dial") {
      const std::string inner = n->Cause().Message();
      // The cause's text must match exactly, and only for a dial; a refused "read" does not count.
      found = inner == "connection refused" || inner == "connection reset";
    }
    return !found;
  });
  return found;
}

bool isDNSError(const Error& err) { return err.Message().find("name resolution") != std::string::npos; }

}  // namespace

Error NewNetworkError(std::string op, bool timeout, const Error& cause) {
  return Error(std::make_shared<NetworkError>(std::move(op), timeout, cause));
}

bool hasUnexpectedHTTP52xStatus(std::string_view message) {
  // The search resumes after a marker that did not match, so a text quoting 404 first and 521
  // later still gives true.
  for (size_t pos = message.find(kHTTPStatusMarker); pos != std::string_view::npos;
       pos = message.find(kHTTPStatusMarker, pos + 1)) {
    std::string_view rest = message.substr(pos + kHTTPStatusMarker.size());
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // std::stoi throws on an empty string, so a marker without a number is skipped.
    if (digits == 0) continue;
    // A long run of digits is no 52x status, whatever it starts with.
    if (digits > 3) continue;
    const int code = std::stoi(std::string(rest.substr(0, digits)));
    if (code >= 520 && code <= 529) return true;
  }
  return false;
}

bool IsRetriableTarvixError(const Error& err) {
  if (!err) return false;
  // Must come before the status rule, or an ended context wrapped together with Unavailable would
  // be retried.
  if (errors::Is(err, ContextCanceledError()) || errors::Is(err, ContextDeadlineExceededError())) return false;
  if (const auto* se = errors::As<serviceerror::Error>(err)) {
    for (const auto& d : se->Details()) {
      switch (d.retryType) {
        case serviceerror::RetryType::Call:
          return true;
        case serviceerror::RetryType::Nothing:
        case serviceerror::RetryType::UnitOfWork:
          return false;
        default:
          // Other retry types leave the decision to the next detail, and to the status below if
          // none decides.
          break;
      }
    }
  }
  if (auto st = status::StatusFromError(err)) {
    switch (st->code) {
      case status::Code::ResourceExhausted:
      case status::Code::Unavailable:
        return true;
      case status::Code::Unknown:
        return hasUnexpectedHTTP52xStatus(st->message);
      default:
        // A status found is final: the network and text checks below are not consulted.
        return false;
    }
  }
  return isNetworkError(err) || isTransportError(err) || isDNSError(err);
}

}  // namespace tarvix::pipeline
