/*
 * Finds out from descriptors whether a service can preflight-check a given request type, and makes
 * the function that sends the check. At run time the request's metadata and spec move into the
 * check message, the call is made, and they move back before the answer is looked at. The moves do
 * not compare field types, so the method passed to CheckFunc has to be one that MethodFor accepted
 * for that request's type.
 */
#include "cli/api/preflightstep/preflight_step.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <string>

#include "cli/api/opending/service_calls.h"
#include "sdk/iface/iface.h"
#include "sdk/sdk.h"
#include "sdk/services/autofill.h"
#include "sdk/services/client.h"
#include "tarvix/common/v1/preflight_check.pb.h"

namespace tarvix::preflightstep {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

namespace {

constexpr char kMethodName[] = "PreflightCheck";
// The type match and both moves read this list, so a field added here is matched and lent alike.
constexpr const char* kLent[] = {"metadata", "spec"};

const FD* singularMessage(const pb::Descriptor& type, const char* name) {
  const FD* f = type.FindFieldByName(name);
  if (f == nullptr || f->is_repeated() || f->cpp_type() != FD::CPPTYPE_MESSAGE) return nullptr;
  return f;
}

// Moves the lent fields of from into to (absent ones stay absent there).
void moveLent(pb::Message& from, pb::Message& to) {
  for (const char* name : kLent) {
    const FD* src = from.GetDescriptor()->FindFieldByName(name);
    const FD* dst = to.GetDescriptor()->FindFieldByName(name);
    if (src == nullptr || dst == nullptr) continue;
    // Ownership passes from one message to the other. A null clears the field in to, which is how
    // an unset spec stays unset on both trips.
    pb::Message* moved = from.GetReflection()->HasField(from, src)
                             ? from.GetReflection()->ReleaseMessage(&from, src)
                             : nullptr;
    to.GetReflection()->SetAllocatedMessage(&to, moved, dst);
  }
}

}  // namespace

const pb::MethodDescriptor* MethodFor(const pb::ServiceDescriptor& service, const pb::Descriptor& request) {
  const pb::MethodDescriptor* method = service.FindMethodByName(kMethodName);
  if (method == nullptr) return nullptr;
  const pb::Descriptor& check = *method->input_type();
  const FD* context = singularMessage(check, "context");
  if (context == nullptr || context->message_type() != common::v1::PreflightCheckContext::descriptor()) {
    return nullptr;
  }
  for (const char* name : kLent) {
    const FD* theirs = singularMessage(check, name);
    const FD* ours = singularMessage(request, name);
    if (theirs == nullptr || ours == nullptr || theirs->message_type() != ours->message_type()) return nullptr;
  }
  return method;
}

interactive::PreflightCheckFunc CheckFunc(std::shared_ptr<sdk::SDK> sdk, const pb::MethodDescriptor& preflight,
                                          pb::Message& request, const pb::MethodDescriptor* fillAs) {
  return [sdk = std::move(sdk), &preflight, &request, fillAs](
             const Context& ctx, const common::v1::PreflightCheckContext& checkContext)
             -> Result<std::shared_ptr<const pb::Message>> {
    auto id = services::ServiceIDOfMethod(opending::MethodPath(preflight));
    if (!id) return id.error();
    // Has to run before the move, which takes metadata out of request. The filled parent stays in
    // request for the real call.
    if (fillAs != nullptr) {
      services::AutoFillParentID(services::ParentFillOf(*fillAs), request, sdk->ParentID(), sdk->TenantID());
    }
    services::ServiceClient client(std::make_shared<iface::SDKWithNoParentID>(sdk, sdk->GetLogger()), *id);

    auto check = opending::NewMessage(preflight.input_type());
    if (check == nullptr) return errors::New("no message type " + std::string(preflight.input_type()->full_name()));
    const FD* contextField = check->GetDescriptor()->FindFieldByName("context");
    check->GetReflection()->MutableMessage(check.get(), contextField)->CopyFrom(checkContext);
    moveLent(request, *check);
    auto answer = opending::Call(ctx, client, preflight, *check);
    // Runs on failure too; otherwise the request would be left without its metadata and spec.
    // Nothing between the two moves may return early.
    moveLent(*check, request);
    if (!answer) return answer.error();
    return std::shared_ptr<const pb::Message>(std::move(*answer));
  };
}

}  // namespace tarvix::preflightstep
