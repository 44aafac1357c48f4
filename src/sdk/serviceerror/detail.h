// The typed details of a service error.
//
// A failed call may carry service errors: the failing service, its own error
// code, a retry hint and at most one structured detail. A Detail holds those
// as plain values; which structured detail it carries is the alternative held
// in `body` (Unknown when the service error had none).
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::common::v1 {
class ServiceError;
}  // namespace tarvix::common::v1

namespace tarvix::serviceerror {

// Whether the failure may be repeated, as the service sees it.
enum class RetryType : int {
  Unspecified = 0,
  Call = 1,        // the failed call itself may be repeated
  UnitOfWork = 2,  // only the larger piece of work may be started again
  Nothing = 3,     // nothing may be repeated
};

struct Unknown {};

struct BadRequest {
  struct Violation {
    std::string field;
    std::string message;
    std::vector<std::string> relatedFields;
  };
  std::vector<Violation> violations;
};

struct BadResourceState {
  std::string resourceID;
  std::string message;
};

struct ResourceNotFound {
  std::string resourceID;
};

struct ResourceAlreadyExists {
  std::string resourceID;
};

struct OutOfRange {
  std::string requested;
  std::string limit;
};

struct PermissionDenied {
  std::string resourceID;
};

struct ResourceConflict {
  std::string resourceID;
  std::string message;
};

struct OperationAborted {
  std::string resourceID;
  std::string abortedOperationID;  // the operation that was aborted
  std::string newOperationID;      // the newer operation that aborted it
};

struct OperationConflict {
  std::string resourceID;
  std::string conflictingOperationID;
};

struct TooManyRequests {
  std::string violation;
};

struct QuotaFailure {
  struct Violation {
    std::string quota;
    std::string message;
    std::string limit;
    std::string requested;
    std::string region;  // kept, never shown
  };
  std::vector<Violation> violations;
};

struct NotEnoughResources {
  struct Violation {
    std::string resourceType;
    std::string message;
    std::string requested;
  };
  std::vector<Violation> violations;
};

struct Internal {
  std::string requestID;
  std::string traceID;
};

using DetailBody = std::variant<Unknown, BadRequest, BadResourceState, ResourceNotFound, ResourceAlreadyExists,
                                OutOfRange, PermissionDenied, ResourceConflict, OperationAborted, OperationConflict,
                                TooManyRequests, QuotaFailure, NotEnoughResources, Internal>;

struct Detail {
  std::string service;
  std::string code;
  RetryType retryType = RetryType::Unspecified;
  DetailBody body;
  // The service error message the detail was read from; null for a detail
  // built by hand.
  std::shared_ptr<const common::v1::ServiceError> source;

  // The structured detail when it is a T, else nullptr.
  template <class T>
  const T* As() const {
    return std::get_if<T>(&body);
  }
  bool IsUnknown() const { return std::holds_alternative<Unknown>(body); }
  const common::v1::ServiceError* Proto() const { return source.get(); }
  // The human text of the detail, one line except for violation lists and
  // a bad resource state.
  std::string String() const { return Quoted().text; }
  // The same, with where it quotes the server's texts (each of its fields).
  errors::QuotedText Quoted() const;
};

}  // namespace tarvix::serviceerror
