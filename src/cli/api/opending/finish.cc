/*
 * Ends a command whose call returned an operation: it prints the operation's ID at once, or waits
 * and prints the resource or the operation message. The two public overloads pass v1 and v1alpha1
 * operations to one template, finish, which waits through the waitFor overload for that type and
 * takes the text to print from outcome. Settings given in the options win over the global ones.
 * Failures of the wait and of the read that follows it are wrapped as extra call errors.
 */
#include "cli/api/opending/finish.h"

#include <google/protobuf/message.h>

#include "base/log/logger.h"
#include "base/text/quote.h"
#include "base/tz/zone.h"
#include "cli/errors/kinds.h"
#include "cli/api/opending/wait.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/print/print.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/operations/alphaops/alphaops.h"
#include "sdk/operations/operation.h"
#include "sdk/schemadocs/resource_id.h"
#include "sdk/services/client.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1alpha1/operation.pb.h"

namespace tarvix::opending {

std::string AsyncUsage(bool returnsResource) {
  const std::string usage = "If set, returns operation id. Otherwise, waits for the operation to complete";
  return returnsResource ? usage + " and returns its resource" : usage;
}

// The resource part appears only when the operation has a resource ID; otherwise the notice reads
// "waiting for operation ... to complete".
tokensanitizer::FixedText WaitingNotice(const std::string& operationID, const std::string& resourceID) {
  tokensanitizer::FixedText notice;
  // The server writes the IDs: only a type the schema names is the
  // platform's word.
  notice.Fixed("waiting for operation ").QuotedID(operationID, schemadocs::IsSchemaIDKind);
  if (!resourceID.empty()) notice.Fixed(" over resource ").QuotedID(resourceID, schemadocs::IsSchemaIDKind);
  notice.Fixed(" to complete");
  return notice;
}

namespace {

// The operation's own wait: v1 operations through the registered progress
// view, v1alpha1 ones by quiet polling.
Result<std::shared_ptr<operations::Operation>> waitFor(const Context& ctx, command::Command& cmd,
                                                       std::shared_ptr<operations::Operation> op, bool color) {
  return Wait(ctx, cmd, std::move(op), color);
}
// Takes the command and the color without using them, so that finish can call either overload in
// the same form.
Result<std::shared_ptr<alphaops::Operation>> waitFor(const Context& ctx, command::Command&,
                                                     std::shared_ptr<alphaops::Operation> op, bool) {
  return op->Wait(ctx);
}

// Chooses what the finished command prints. The resource is read again when the operation names
// one, is not a delete and there is a way to read it; in the other cases the operation message
// itself is printed. A create with a resource ID and a service Get thus prints the resource, while
// a delete prints its operation.
template <class Op>
Result<std::string> outcome(const Context& ctx, const services::ServiceClient& client, const ServiceInfo& service,
                            const Op& op, const Options& options) {
  auto raw = op.Raw();
  const std::string resourceID = op.ResourceID();
  // The null check must come before the dereference. Without a message the operation counts as no
  // delete, so a resource can still be read.
  const bool deleted = options.operationOutcome || (raw != nullptr && IsDeleteOperation(*raw));
  const bool canRead = options.reread || service.get != nullptr;
  if (!resourceID.empty() && !deleted && canRead) {
    // The caller's reread goes before the service's Get. Dereferencing service.get relies on
    // canRead: with no reread set, it is true only when get is not null.
    auto resource = options.reread ? options.reread(ctx) : GetByID(ctx, client, *service.get, resourceID);
    if (!resource.ok()) return clierrors::NewExtraCallError(resource.error());
    return output::MarshalOutput(**resource, false);
  }
  // Matters only once no resource is read: the message is then the sole thing left to print.
  if (raw == nullptr) return clierrors::NewInternalError(errors::New("operation has no message"));
  return output::MarshalOutput(*raw, false);
}

template <class Op>
Error finish(const Context& ctx, command::Command& cmd, const log::Logger& logger,
             const services::ServiceClient& client, const ServiceInfo& service, std::shared_ptr<Op> op,
             const Options& options) {
  const bool debug = options.debug.value_or(cli::GlobalFlags().Debug);
  const bool color = options.color.value_or(cli::GlobalFlags().Color);
  // Unlike color, which falls back on the global flag, the notice's color falls back on
  // ColorEnabled(); an explicit option decides both.
  const bool warnColor = options.color.has_value() ? *options.color : cli::ColorEnabled();
  // Returns before the log entry, the notice and the wait, so the ID is all that is printed here.
  if (options.async) return output::Println(cmd, op->ID());

  // The time's default text, in UTC: "2026-12-19 09:52:21.709087 +0000 UTC".
  logger.Debug("Operation created", log::String("id", op->ID()),
               log::String("created_at", tz::FormatDefault(op->CreatedAt(), tz::Zone::UTC())),
               log::String("resource_id", op->ResourceID()));
  // Left out in debug mode, where the log entry above carries the same two IDs.
  if (!debug) output::PrintColoredLine(cmd, warnColor, term::Color::kYellow, WaitingNotice(op->ID(), op->ResourceID()));

  // An operation that has already succeeded skips the wait; one in any other state goes through
  // waitFor.
  if (!op->Successful()) {
    auto waited = waitFor(ctx, cmd, op, color);
    if (!waited.ok()) return clierrors::NewExtraCallError(waited.error());
    // From here on the operation that the wait returned is used, so outcome judges its message and
    // resource ID and not those first received.
    op = *waited;
  }
  auto text = outcome(ctx, client, service, *op, options);
  if (!text.ok()) return text.error();
  return output::Println(cmd, *text);
}

}  // namespace

Error Finish(const Context& ctx, command::Command& cmd, const log::Logger& logger,
             const services::ServiceClient& client, const ServiceInfo& service,
             std::shared_ptr<operations::Operation> op, const Options& options) {
  return finish(ctx, cmd, logger, client, service, std::move(op), options);
}

Error Finish(const Context& ctx, command::Command& cmd, const log::Logger& logger,
             const services::ServiceClient& client, const ServiceInfo& service,
             std::shared_ptr<alphaops::Operation> op, const Options& options) {
  return finish(ctx, cmd, logger, client, service, std::move(op), options);
}

}  // namespace tarvix::opending
