/*
 * Ends a command whose call returned an operation: it prints the ID at once when async, or else
 * waits and prints one rendered message. OutcomeOf picks from the method's name whether that
 * message should be the resource, fetched again by reRead, or the operation itself. The operation
 * is also what gets printed when the resource cannot be looked up, but a Get call that fails ends
 * the command with an error.
 */
#include "cli/generated/engine/finish_operation.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "base/text/quote.h"
#include "base/text/rfc3339.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/generated/engine/command_state.h"
#include "cli/generated/engine/request.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/print/print.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/operations/operation.h"
#include "sdk/services/client.h"
#include "tarvix/common/v1/operation.pb.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

Outcome OutcomeOf(const CommandState& state) {
  std::string_view name = state.method->name();
  // A prefix match: "Delete" and a name like "DeleteRule" both give kOperation, since the resource
  // is expected to be gone. Names shorter than six characters are compared whole.
  return name.substr(0, 6) == "Delete" ? Outcome::kOperation : Outcome::kReRead;
}

namespace {

// The resource named by the operation, through the service's Get; null
// when the service has no Get taking an id.
Result<std::unique_ptr<pb::Message>> reRead(const OperationEnding& e, const std::string& resourceID) {
  const pb::MethodDescriptor* get = e.state->method->service()->FindMethodByName("Get");
  // A null message is a success, not an error: FinishOperation then prints the operation instead.
  if (!get) return std::unique_ptr<pb::Message>();
  const pb::FieldDescriptor* id = get->input_type()->FindFieldByName("id");
  if (!id || id->type() != pb::FieldDescriptor::TYPE_STRING) return std::unique_ptr<pb::Message>();
  // This factory knows only message types compiled into the binary, so the method's descriptor
  // must come from the generated pool; for others GetPrototype returns null.
  auto* factory = pb::MessageFactory::generated_factory();
  std::unique_ptr<pb::Message> request(factory->GetPrototype(get->input_type())->New());
  request->GetReflection()->SetString(request.get(), id, resourceID);
  std::unique_ptr<pb::Message> reply(factory->GetPrototype(get->output_type())->New());
  std::string path = "/" + std::string(get->service()->full_name()) + "/" + std::string(get->name());
  TARVIX_RETURN_IF_ERROR(services::InvokeMethod(*e.client->SDK(), e.ctx, path, *request, *reply, {}));
  return reply;
}

}  // namespace

Error FinishOperation(const OperationEnding& e) {
  command::Command& cmd = *e.cmd;
  const auto& op = e.operation;
  if (e.async) return output::Println(cmd, op->ID());

  if (e.deps && e.deps->Logger) {
    e.deps->Logger->Debug("Operation created", log::String("id", op->ID()),
                          log::String("created_at", text::FormatRFC3339Nano(op->CreatedAt())),
                          log::String("resource_id", op->ResourceID()));
  }
  if (!cli::GlobalFlags().Debug) {
    std::string notice = op->ResourceID().empty()
                             ? "waiting for operation " + text::Quote(op->ID()) + " to complete"
                             : "waiting for operation " + text::Quote(op->ID()) + " over resource " +
                                   text::Quote(op->ResourceID()) + " to complete";
    output::PrintWarnCMD(cmd, cli::ColorEnabled(), notice);
  }
  // Stays the original operation when it has already succeeded, which skips the wait; otherwise
  // Wait's result replaces it, and everything below reads that one.
  std::shared_ptr<operations::Operation> finished = op;
  if (!op->Successful()) {
    auto waited = op->Wait(e.ctx);
    if (!waited) return clierrors::NewExtraCallError(waited.error());
    finished = *waited;
  }

  std::string rendered;
  bool done = false;
  if (e.outcome == Outcome::kReRead && !finished->ResourceID().empty()) {
    auto resource = reRead(e, finished->ResourceID());
    if (!resource) return clierrors::NewExtraCallError(resource.error());
    // Null here means there is no usable Get, so done stays false and the operation is rendered
    // below.
    if (*resource) {
      auto text = output::MarshalOutput(**resource, false);
      if (!text) return text.error();
      rendered = *text;
      done = true;
    }
  }
  if (!done) {
    auto text = output::MarshalOutput(*finished->Raw(), false);
    if (!text) return text.error();
    rendered = *text;
  }
  return output::Println(cmd, rendered);
}

}  // namespace tarvix::engine
