#include "sdk/serviceerror/detail.h"

#include <fmt/format.h>

namespace tarvix::serviceerror {
namespace {

template <class V, class Line>
std::string violationLines(const std::vector<V>& violations, Line line) {
  std::string out;
  for (size_t i = 0; i < violations.size(); ++i) {
    if (i) out += '\n';
    out += line(violations[i]);
  }
  return out;
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string Detail::String() const {
  const std::string& c = code;
  const std::string& s = service;
  return std::visit(
      Overloaded{
          [&](const Unknown&) { return fmt::format("Service {} error {}", s, c); },
          [&](const BadRequest& d) {
            return fmt::format("Bad Request {}: service {}, violations:\n{}", c, s,
                               violationLines(d.violations, [](const BadRequest::Violation& v) {
                                 return fmt::format("  {}: {}", v.field, v.message);
                               }));
          },
          [&](const BadResourceState& d) {
            return fmt::format("Bad resource state {}:\n  service {}:\n  resource ID: {}\n  message: {}", c, s,
                               d.resourceID, d.message);
          },
          [&](const ResourceNotFound& d) {
            return fmt::format("Resource not found {}: service {}, resource ID: {}", c, s, d.resourceID);
          },
          [&](const ResourceAlreadyExists& d) {
            return fmt::format("Resource already exists {}: service {}, resource ID: {}", c, s, d.resourceID);
          },
          [&](const OutOfRange& d) {
            return fmt::format("Out of range {}: service {}, requested: {}, limit: {}", c, s, d.requested, d.limit);
          },
          [&](const PermissionDenied& d) {
            return fmt::format("Permission denied {}: service {}, resource ID: {}", c, s, d.resourceID);
          },
          [&](const ResourceConflict& d) {
            return fmt::format("Resource conflict {}: service {}, resource ID {}: {}", c, s, d.resourceID, d.message);
          },
          [&](const OperationAborted& d) {
            return fmt::format(
                "Operation aborted {}: service {}, resource: {}, aborted operation ID: {}, new operation ID: {}", c, s,
                d.resourceID, d.abortedOperationID, d.newOperationID);
          },
          [&](const OperationConflict& d) {
            return fmt::format("Operation conflict {}: service {}, resource: {}, conflicting operation ID: {}", c, s,
                               d.resourceID, d.conflictingOperationID);
          },
          [&](const TooManyRequests& d) {
            return fmt::format("Too many requests {}: service {}: {}", c, s, d.violation);
          },
          [&](const QuotaFailure& d) {
            return fmt::format("Quota failure {}: service {}, violations:\n{}", c, s,
                               violationLines(d.violations, [](const QuotaFailure::Violation& v) {
                                 return fmt::format("  {} (limit {}, requested {}): {}", v.quota, v.limit,
                                                    v.requested, v.message);
                               }));
          },
          [&](const NotEnoughResources& d) {
            return fmt::format("Not enough resources {}: service {}, violations:\n{}", c, s,
                               violationLines(d.violations, [](const NotEnoughResources::Violation& v) {
                                 return fmt::format("  {} (requested {}): {}", v.resourceType, v.requested,
                                                    v.message);
                               }));
          },
          [&](const Internal& d) {
            return fmt::format("Internal error {}: service {}, request ID: {}, trace ID: {}", c, s, d.requestID,
                               d.traceID);
          },
      },
      body);
}

}  // namespace tarvix::serviceerror
