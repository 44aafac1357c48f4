/*
 * Carries a call from a method path or a MethodSpec to the wire. InvokeMethod looks the method's
 * plan up in a process-wide cache and CallMethod takes it from the spec; both fill the parent ID
 * first and then meet in send, which adds the reset mask, connects and invokes. Calls that start
 * an operation go through started, which keeps the connection of the call for the operation's own
 * client. Reads of existing operations skip the fill and the mask and only connect. The
 * ServiceClient methods choose between the v1 and v1alpha1 types.
 */
#include "sdk/services/client.h"

#include <google/protobuf/descriptor.h>

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "sdk/operations/alphaops/alphaops.h"
#include "sdk/operations/operation.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/services/autofill.h"
#include "sdk/services/reset_mask.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/common/v1alpha1/operation_service.pb.h"

namespace tarvix::services {
namespace {

// What the schema says about a method, read once per method path.
const MethodPlan& planOf(const std::string& method) {
  static std::shared_mutex mu;
  // Entries are never erased and the map is never freed. An unordered_map keeps its elements in
  // place when it grows, so the returned references stay valid after the lock is released.
  static auto* plans = new std::unordered_map<std::string, MethodPlan>();
  {
    // Repeated calls of a known method take only the shared lock and do not block each other.
    std::shared_lock lock(mu);
    auto it = plans->find(method);
    if (it != plans->end()) return it->second;
  }
  // Worked out without a lock, so two threads may do it at once for the same method. A path that
  // names no known method keeps this default plan, which is cached like the others.
  MethodPlan plan;
  // "/pkg.Service/Method" loses its first slash, and the slash left at 11 becomes a dot:
  // "pkg.Service.Method", the form FindMethod takes.
  std::string full = method.starts_with('/') ? method.substr(1) : method;
  const size_t slash = full.rfind('/');
  if (slash != std::string::npos) {
    full[slash] = '.';
    if (const auto* m = schemadocs::FindMethod(full)) {
      plan = PlanOf(*m);
    }
  }
  std::unique_lock lock(mu);
  // If another thread has inserted the method meanwhile, try_emplace keeps that entry and returns
  // it. The key is the path as given, so spellings with and without the leading slash have an
  // entry each.
  return plans->try_emplace(method, std::move(plan)).first->second;
}

// Steps 2 to 5 of every call: the reset mask of an update, then resolve,
// dial and invoke.
Error send(iface::SDK& sdk, const Context& ctx, const conn::ServiceID& id, const std::string& method, bool update,
           const pipeline::Message& request, pipeline::Message& reply, const pipeline::CallOptions& opts,
           std::shared_ptr<conn::ClientConn>* used) {
  // The mask travels in the context and not in the request, which is const here. The caller's own
  // context stays as it was.
  Context callCtx = ctx;
  if (update) {
    auto masked = EnsureResetMask(ctx, request);
    if (!masked) return masked.error();
    callCtx = std::move(*masked);
  }
  auto cc = Connect(sdk, callCtx, id);
  if (!cc) return cc.error();
  // Set before the call, so the caller learns the connection even when Invoke fails. After a
  // failed mask, resolve or dial it is left untouched.
  if (used) *used = *cc;
  return (*cc)->Invoke(callCtx, method, request, reply, opts);
}

// Operations read through the operation service at the address of the
// client's own service: one operation, wrapped, or a list.
template <class Op, class Req, class NewClient, class Wrap>
Result<std::shared_ptr<Op>> getOperation(iface::SDK& sdk, const conn::ServiceID& id, const Context& ctx,
                                         const Req& request, const pipeline::CallOptions& opts, NewClient newClient,
                                         Wrap wrap) {
  auto cc = Connect(sdk, ctx, id);
  if (!cc) return cc.error();
  auto service = newClient(*cc);
  auto msg = service->Get(ctx, request, opts);
  if (!msg) return msg.error();
  // The client that read the operation is handed on with it, so the wrapped operation keeps using
  // this connection. It can be moved only now, after Get has returned.
  return wrap(std::move(*msg), std::move(service));
}

// Returns the page as the service sent it: the operations in it are not wrapped, and following the
// next page is left to the caller. The temporary client lives until List has returned.
template <class Resp, class Req, class NewClient>
Result<std::shared_ptr<Resp>> listOperations(iface::SDK& sdk, const conn::ServiceID& id, const Context& ctx,
                                             const Req& request, const pipeline::CallOptions& opts,
                                             NewClient newClient) {
  auto cc = Connect(sdk, ctx, id);
  if (!cc) return cc.error();
  return newClient(*cc)->List(ctx, request, opts);
}

// The operation that call (which fills the reply and names the connection
// it used) returns, wrapped with an operation-service client on that
// connection.
template <class OpMessage, class Call, class NewClient, class Wrap>
auto started(const Call& call, NewClient newClient, Wrap wrap) -> decltype(wrap(nullptr, nullptr)) {
  // The return type is whatever wrap returns, which lets one template serve both operation
  // versions. The reply is shared from the start because wrap takes it as a shared pointer.
  auto reply = std::make_shared<OpMessage>();
  std::shared_ptr<conn::ClientConn> cc;
  // A failed call returns here. Past this line cc is set, because send stores the connection
  // before it invokes.
  TARVIX_RETURN_IF_ERROR(call(*reply, &cc));
  return wrap(std::move(reply), newClient(cc));
}

}  // namespace

Result<conn::ServiceID> ServiceIDOfMethod(std::string_view method) {
  std::string_view m = method;
  // The leading slash is optional: "/pkg.Service/Method" and "pkg.Service/Method" give the same
  // ID.
  if (m.starts_with('/')) m.remove_prefix(1);
  const size_t slash = m.find('/');
  // Exactly one slash with text on both sides. "Method" has none, "//Method" leaves the service
  // empty, "pkg.Service/" the method, and "a/b/c" has one too many. The npos test comes first
  // because the later ones calculate with slash.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == m.size() ||
      m.find('/', slash + 1) != std::string_view::npos) {
    return errors::New("malformed method name " + std::string(method));
  }
  return conn::ServiceID(m.substr(0, slash));
}

Result<std::shared_ptr<conn::ClientConn>> Connect(iface::SDK& sdk, const Context& ctx, const conn::ServiceID& id) {
  // Nothing is remembered here: each call resolves the address again, and any reuse of connections
  // is up to Dial.
  auto address = sdk.Resolve(ctx, id);
  if (!address) return address.error();
  return sdk.Dial(ctx, *address);
}

Error InvokeMethod(iface::SDKWithParentID& sdk, const Context& ctx, const std::string& method,
                   pipeline::Message& request, pipeline::Message& reply, const pipeline::CallOptions& opts,
                   std::shared_ptr<conn::ClientConn>* used) {
  // Checked before planOf, so malformed names do not end up in the plan cache.
  auto id = ServiceIDOfMethod(method);
  if (!id) return id.error();
  const MethodPlan& plan = planOf(method);
  // The fill comes before send, so the reset mask is made from the request as it goes out. The
  // filled ID stays in the caller's request even if the call then fails.
  AutoFillParentID(plan.fill, request, sdk.ParentID(), sdk.TenantID());
  return send(sdk, ctx, *id, method, plan.update, request, reply, opts, used);
}

Error CallMethod(iface::SDKWithParentID& sdk, const Context& ctx, const conn::ServiceID& id, const MethodSpec& spec,
                 pipeline::Message* request, const pipeline::Message& sent, pipeline::Message& reply,
                 const pipeline::CallOptions& opts, std::shared_ptr<conn::ClientConn>* used) {
  // The fill writes to request, but sent is what goes out, so the two must be the same object for
  // the ID to reach the service. A null request is sent as it is.
  if (request != nullptr) AutoFillParentID(spec.fill, spec.fillTypes, *request, sdk.ParentID(), sdk.TenantID());
  return send(sdk, ctx, id, spec.path, spec.update, sent, reply, opts, used);
}

// Wrapping gives access to ParentID and TenantID, which the fill needs. Copies of the client, such
// as those Filter keeps, share this one SDK.
ServiceClient::ServiceClient(std::shared_ptr<iface::SDK> sdk, conn::ServiceID id)
    : sdk_(iface::WrapSDK(std::move(sdk))), id_(std::move(id)) {}

Result<std::shared_ptr<operations::Operation>> ServiceClient::InvokeOperation(const Context& ctx,
                                                                              const std::string& method,
                                                                              pipeline::Message& request,
                                                                              const pipeline::CallOptions& opts) const {
  return started<common::v1::Operation>(
      [&](pipeline::Message& reply, std::shared_ptr<conn::ClientConn>* cc) {
        // The service comes from the method path and not from id_, so the path decides where the
        // call goes. The references captured here are good because started runs the lambda before
        // it returns.
        return InvokeMethod(*sdk_, ctx, method, request, reply, opts, cc);
      },
      operations::NewOperationServiceClient, operations::New);
}

Result<std::shared_ptr<alphaops::Operation>> ServiceClient::InvokeAlphaOperation(
    const Context& ctx, const std::string& method, pipeline::Message& request,
    const pipeline::CallOptions& opts) const {
  return started<common::v1alpha1::Operation>(
      [&](pipeline::Message& reply, std::shared_ptr<conn::ClientConn>* cc) {
        // The same path as InvokeOperation, fill and mask included; only the reply type and the
        // wrapper differ.
        return InvokeMethod(*sdk_, ctx, method, request, reply, opts, cc);
      },
      alphaops::NewOperationServiceClient, alphaops::Wrap);
}

Result<std::shared_ptr<operations::Operation>> ServiceClient::callOperation(const Context& ctx,
                                                                          const MethodSpec& spec,
                                                                          pipeline::Message* request,
                                                                          const pipeline::Message& sent,
                                                                          const pipeline::CallOptions& opts) const {
  return started<common::v1::Operation>(
      [&](pipeline::Message& reply, std::shared_ptr<conn::ClientConn>* cc) {
        // Unlike InvokeOperation, this uses the client's own id_ and does not parse spec.path, so
        // the spec has to belong to this service.
        return CallMethod(*sdk_, ctx, id_, spec, request, sent, reply, opts, cc);
      },
      operations::NewOperationServiceClient, operations::New);
}

Result<std::shared_ptr<alphaops::Operation>> ServiceClient::callAlphaOperation(
    const Context& ctx, const MethodSpec& spec, pipeline::Message* request, const pipeline::Message& sent,
    const pipeline::CallOptions& opts) const {
  return started<common::v1alpha1::Operation>(
      [&](pipeline::Message& reply, std::shared_ptr<conn::ClientConn>* cc) {
        // As in callOperation, the v1alpha1 reply is wrapped on the connection that cc receives
        // here.
        return CallMethod(*sdk_, ctx, id_, spec, request, sent, reply, opts, cc);
      },
      alphaops::NewOperationServiceClient, alphaops::Wrap);
}

Result<std::shared_ptr<operations::Operation>> ServiceClient::GetOperation(
    const Context& ctx, const common::v1::GetOperationRequest& request, const pipeline::CallOptions& opts) const {
  // Goes to the address of id_, so it finds operations of this client's service; the request is
  // const and is sent unfilled.
  return getOperation<operations::Operation>(*sdk_, id_, ctx, request, opts, operations::NewOperationServiceClient,
                                             operations::New);
}

Result<std::shared_ptr<common::v1::ListOperationsResponse>> ServiceClient::ListOperations(
    const Context& ctx, const common::v1::ListOperationsRequest& request, const pipeline::CallOptions& opts) const {
  return listOperations<common::v1::ListOperationsResponse>(*sdk_, id_, ctx, request, opts,
                                                            operations::NewOperationServiceClient);
}

Result<std::shared_ptr<alphaops::Operation>> ServiceClient::GetAlphaOperation(
    const Context& ctx, const common::v1alpha1::GetOperationRequest& request,
    const pipeline::CallOptions& opts) const {
  return getOperation<alphaops::Operation>(*sdk_, id_, ctx, request, opts, alphaops::NewOperationServiceClient,
                                           alphaops::Wrap);
}

Result<std::shared_ptr<common::v1alpha1::ListOperationsResponse>> ServiceClient::ListAlphaOperations(
    const Context& ctx, const common::v1alpha1::ListOperationsRequest& request,
    const pipeline::CallOptions& opts) const {
  // The v1alpha1 operation service is asked at the same id_ as the v1 one; the caller picks the
  // version that its service offers.
  return listOperations<common::v1alpha1::ListOperationsResponse>(*sdk_, id_, ctx, request, opts,
                                                                  alphaops::NewOperationServiceClient);
}

}  // namespace tarvix::services
