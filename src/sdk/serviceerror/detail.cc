/*
 * Renders a Detail as human text and records which parts of it came from the server. Quoted visits
 * the variant in body and picks one template per alternative, whose placeholders QuoteInto fills
 * in order with the detail's fields. Alternatives with a violation list go on through
 * withViolations, which appends one line per violation. The result has no outer indentation;
 * Error::FormatDetails adds that when it places the text in its block.
 */
#include "sdk/serviceerror/detail.h"

namespace tarvix::serviceerror {
namespace {

using errors::QuoteInto;
using errors::QuotedText;

// A line of each violation after the head, the server's texts quoted.
template <class V, class Line>
QuotedText withViolations(QuotedText head, const std::vector<V>& violations, Line line) {
  // The line break goes between violations, not after them, so a filled list ends without one. An
  // empty list leaves just the head with its own trailing line break.
  for (size_t i = 0; i < violations.size(); ++i) {
    if (i) head.Add("\n");
    head.Add(line(violations[i]));
  }
  return head;
}

// Merges several lambdas into one visitor by inheriting from them and bringing their call
// operators into one overload set.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets Overloaded{...} deduce its base types from the lambdas passed in, whose types cannot be
// written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

QuotedText Detail::Quoted() const {
  const std::string& c = code;
  const std::string& s = service;
  // There is no catch-all lambda, so a new alternative in DetailBody does not compile until it
  // gets a text here. The lambdas must also share one return type, as std::visit demands.
  return std::visit(
      Overloaded{
          [&](const Unknown&) { return QuoteInto("Service {} error {}", {s, c}); },
          [&](const BadRequest& d) {
            // The two leading blanks of a violation line are relative to the head; inside an
            // error's block they become four. Related fields are left out.
            return withViolations(QuoteInto("Bad Request {}: service {}, violations:\n", {c, s}), d.violations,
                                  [](const BadRequest::Violation& v) { return QuoteInto("  {}: {}", {v.field, v.message}); });
          },
          [&](const BadResourceState& d) {
            return QuoteInto("Bad resource state {}:\n  service {}:\n  resource ID: {}\n  message: {}",
                             {c, s, d.resourceID, d.message});
          },
          [&](const ResourceNotFound& d) {
            return QuoteInto("Resource not found {}: service {}, resource ID: {}", {c, s, d.resourceID});
          },
          [&](const ResourceAlreadyExists& d) {
            return QuoteInto("Resource already exists {}: service {}, resource ID: {}", {c, s, d.resourceID});
          },
          [&](const OutOfRange& d) {
            return QuoteInto("Out of range {}: service {}, requested: {}, limit: {}", {c, s, d.requested, d.limit});
          },
          [&](const PermissionDenied& d) {
            return QuoteInto("Permission denied {}: service {}, resource ID: {}", {c, s, d.resourceID});
          },
          [&](const ResourceConflict& d) {
            return QuoteInto("Resource conflict {}: service {}, resource ID {}: {}", {c, s, d.resourceID, d.message});
          },
          [&](const OperationAborted& d) {
            return QuoteInto(
                "Operation aborted {}: service {}, resource: {}, aborted operation ID: {}, new operation ID: {}",
                {c, s, d.resourceID, d.abortedOperationID, d.newOperationID});
          },
          [&](const OperationConflict& d) {
            return QuoteInto("Operation conflict {}: service {}, resource: {}, conflicting operation ID: {}",
                             {c, s, d.resourceID, d.conflictingOperationID});
          },
          [&](const TooManyRequests& d) { return QuoteInto("Too many requests {}: service {}: {}", {c, s, d.violation}); },
          [&](const QuotaFailure& d) {
            return withViolations(QuoteInto("Quota failure {}: service {}, violations:\n", {c, s}), d.violations,
                                  [](const QuotaFailure::Violation& v) {
                                    // The arguments follow the template, not the struct, where
                                    // message comes second: quota cpu, limit 8, requested 16 and
                                    // message "too many" give "  cpu (limit 8, requested 16): too
                                    // many".
                                    return QuoteInto("  {} (limit {}, requested {}): {}",
                                                     {v.quota, v.limit, v.requested, v.message});
                                  });
          },
          [&](const NotEnoughResources& d) {
            return withViolations(QuoteInto("Not enough resources {}: service {}, violations:\n", {c, s}),
                                  d.violations, [](const NotEnoughResources::Violation& v) {
                                    return QuoteInto("  {} (requested {}): {}", {v.resourceType, v.requested, v.message});
                                  });
          },
          [&](const Internal& d) {
            // This request ID is a field of the detail itself, apart from the one the enclosing
            // Error prints.
            return QuoteInto("Internal error {}: service {}, request ID: {}, trace ID: {}", {c, s, d.requestID, d.traceID});
          },
      },
      body);
}

}  // namespace tarvix::serviceerror
