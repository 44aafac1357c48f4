/*
 * Turns descriptors into calls: GetByID builds a request and fills its ID by reflection, and Call
 * makes the reply message, derives the path and invokes the method. ServiceInfo only borrows its
 * descriptors, so their pool must outlive it. Delete detection needs no descriptor and goes by the
 * text of the request's type URL.
 */
#include "cli/api/opending/service_calls.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "sdk/sdk.h"
#include "sdk/services/client.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1alpha1/operation.pb.h"

namespace tarvix::opending {

Result<services::ServiceClient> ClientFromDeps(const cli::Deps& deps, const std::string& service) {
  if (deps.SDK == nullptr) {
    return clierrors::NewInternalError(errors::New("the API client is not set up for this run"));
  }
  return services::ServiceClient(deps.SDK, service);
}

const google::protobuf::MethodDescriptor* FindMethod(const google::protobuf::ServiceDescriptor& service,
                                                     const std::string& name) {
  return service.FindMethodByName(name);
}

ServiceInfo DescribeService(const google::protobuf::ServiceDescriptor& service) {
  ServiceInfo info;
  info.service = &service;
  if (const auto* get = service.FindMethodByName("Get"); get != nullptr) {
    const auto* id = get->input_type()->FindFieldByName("id");
    // GetByID sets this field with SetString, which protobuf reflection allows only on a singular
    // string field. A Get of another shape is therefore left out, and callers see null.
    if (id != nullptr && id->type() == google::protobuf::FieldDescriptor::TYPE_STRING && !id->is_repeated()) {
      info.get = get;
    }
  }
  return info;
}

std::string MethodPath(const google::protobuf::MethodDescriptor& method) {
  return "/" + std::string(method.service()->full_name()) + "/" + std::string(method.name());
}

std::unique_ptr<google::protobuf::Message> NewMessage(const google::protobuf::Descriptor* type) {
  if (type == nullptr) return nullptr;
  // Types compiled into the program get their generated class; for other descriptors this factory
  // returns null and the dynamic one takes over.
  if (const auto* proto = google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)) {
    return std::unique_ptr<google::protobuf::Message>(proto->New());
  }
  // Static because a dynamic message must not outlive the factory that made its prototype, and
  // callers keep these messages for as long as they like.
  static google::protobuf::DynamicMessageFactory dynamic;
  const auto* proto = dynamic.GetPrototype(type);
  return proto == nullptr ? nullptr : std::unique_ptr<google::protobuf::Message>(proto->New());
}

Result<std::unique_ptr<google::protobuf::Message>> Call(const Context& ctx, const services::ServiceClient& client,
                                                        const google::protobuf::MethodDescriptor& method,
                                                        google::protobuf::Message& request) {
  // The reply is made first, so a type without a prototype fails before anything is sent.
  auto reply = NewMessage(method.output_type());
  if (reply == nullptr) {
    return errors::New("no message type " + std::string(method.output_type()->full_name()));
  }
  if (Error err = services::InvokeMethod(*client.SDK(), ctx, MethodPath(method), request, *reply, {})) return err;
  return reply;
}

Result<std::unique_ptr<google::protobuf::Message>> GetByID(const Context& ctx, const services::ServiceClient& client,
                                                           const google::protobuf::MethodDescriptor& get,
                                                           const std::string& id) {
  auto request = NewMessage(get.input_type());
  // A null field stands for both a request that could not be made and a request type without an
  // id, so one check covers the two.
  const auto* field = request == nullptr ? nullptr : get.input_type()->FindFieldByName("id");
  if (field == nullptr) return errors::New("method " + std::string(get.full_name()) + " takes no id");
  request->GetReflection()->SetString(request.get(), field, id);
  return Call(ctx, client, get, *request);
}

namespace {

// Cuts the URL down to the short message name:
// type.googleapis.com/tarvix.compute.v1.DeleteInstanceRequest becomes DeleteInstanceRequest, which
// matches. The package plays no part. Both ends are tested, so DeleteProtectionRequestX does not
// match.
bool isDeleteRequest(const google::protobuf::Any& request) {
  std::string_view type = request.type_url();
  if (size_t slash = type.rfind('/'); slash != std::string_view::npos) type.remove_prefix(slash + 1);
  if (size_t dot = type.rfind('.'); dot != std::string_view::npos) type.remove_prefix(dot + 1);
  return type.starts_with("Delete") && type.ends_with("Request");
}

}  // namespace

bool IsDeleteOperation(const common::v1::Operation& op) { return op.has_request() && isDeleteRequest(op.request()); }

bool IsDeleteOperation(const common::v1alpha1::Operation& op) {
  return op.has_request() && isDeleteRequest(op.request());
}

}  // namespace tarvix::opending
