// The SDK configuration's error kinds. Each wraps its cause; the CLI looks
// for them anywhere in an error chain to choose the exit status and hints.
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::configerror {

// Marks a failure as caused by the configuration: "config: <cause>".
class Error : public errors::ErrorImpl {
 public:
  explicit Error(tarvix::Error cause) : cause_(std::move(cause)) {}
  std::string Message() const override { return "config: " + cause_.Message(); }
  std::vector<tarvix::Error> Unwrap() const override { return {cause_}; }

 private:
  tarvix::Error cause_;
};

// Nil for a nil cause.
tarvix::Error NewError(const tarvix::Error& cause);

}  // namespace tarvix::configerror

namespace tarvix::config {

// The profiles file does not exist: "missing configuration: <cause>".
class MissingConfigError : public errors::ErrorImpl {
 public:
  explicit MissingConfigError(Error cause) : cause_(std::move(cause)) {}
  std::string Message() const override { return "missing configuration: " + cause_.Message(); }
  std::vector<Error> Unwrap() const override { return {cause_}; }

 private:
  Error cause_;
};

// The profile asked for is not there: "get profile: <cause>", with the names
// of the profiles that do exist, in no fixed order.
class GetProfileError : public errors::ErrorImpl {
 public:
  GetProfileError(Error cause, std::vector<std::string> availableProfiles)
      : cause_(std::move(cause)), availableProfiles_(std::move(availableProfiles)) {}
  std::string Message() const override { return "get profile: " + cause_.Message(); }
  std::vector<Error> Unwrap() const override { return {cause_}; }
  const std::vector<std::string>& AvailableProfiles() const { return availableProfiles_; }

 private:
  Error cause_;
  std::vector<std::string> availableProfiles_;
};

// Both give nil for a nil cause.
Error NewMissingConfigError(const Error& cause);
Error NewGetProfileError(const Error& cause, std::vector<std::string> availableProfiles);

}  // namespace tarvix::config
