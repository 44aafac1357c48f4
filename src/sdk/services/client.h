// What every service client does on every call: fill empty parent IDs,
// send the reset mask of updates, resolve the service's address, dial (or
// reuse) its connection and make the call through the pipeline. A typed
// client method is one line over this:
//
//   Result<Instance> Get(const Context& ctx, GetInstanceRequest& req) {
//     return Invoke<GetInstanceRequest, Instance>(ctx, "/tarvix.compute.v1.InstanceService/Get", req);
//   }
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/conn/address.h"
#include "sdk/conn/client_conn.h"
#include "sdk/iface/iface.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"

namespace tarvix::common::v1 {
class GetOperationRequest;
class ListOperationsRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1
namespace tarvix::common::v1alpha1 {
class GetOperationRequest;
class ListOperationsRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1alpha1
namespace tarvix::operations {
class Operation;
}  // namespace tarvix::operations
namespace tarvix::alphaops {
class Operation;
}  // namespace tarvix::alphaops

namespace tarvix::services {

// "/pkg.Service/Method" → "pkg.Service".
Result<conn::ServiceID> ServiceIDOfMethod(std::string_view method);

// Resolves id and dials its address; failures come back unchanged.
Result<std::shared_ptr<conn::ClientConn>> Connect(iface::SDK& sdk, const Context& ctx, const conn::ServiceID& id);

// One call by the conventions above; used receives the connection the call
// went over. Failures come back as they were produced.
Error InvokeMethod(iface::SDKWithParentID& sdk, const Context& ctx, const std::string& method,
                   pipeline::Message& request, pipeline::Message& reply, const pipeline::CallOptions& opts,
                   std::shared_ptr<conn::ClientConn>* used = nullptr);

class ServiceClient {
 public:
  // sdk is wrapped with iface::WrapSDK; id is the client's service.
  ServiceClient(std::shared_ptr<iface::SDK> sdk, conn::ServiceID id);

  const std::shared_ptr<iface::SDKWithParentID>& SDK() const { return sdk_; }
  const conn::ServiceID& ID() const { return id_; }

  // request may be changed in place (parent-ID auto-fill).
  template <class Req, class Resp>
  Result<Resp> Invoke(const Context& ctx, const std::string& method, Req& request,
                      const pipeline::CallOptions& opts = {}) const {
    Resp reply;
    TARVIX_RETURN_IF_ERROR(InvokeMethod(*sdk_, ctx, method, request, reply, opts));
    return reply;
  }

  // A method that returns an operation: the operation, wrapped with an
  // operation-service client on the same connection.
  Result<std::shared_ptr<operations::Operation>> InvokeOperation(const Context& ctx, const std::string& method,
                                                                 pipeline::Message& request,
                                                                 const pipeline::CallOptions& opts = {}) const;
  // The same for the v1alpha1 services.
  Result<std::shared_ptr<alphaops::Operation>> InvokeAlphaOperation(const Context& ctx, const std::string& method,
                                                                    pipeline::Message& request,
                                                                    const pipeline::CallOptions& opts = {}) const;

  // Operations of this service, read from the service's own address.
  Result<std::shared_ptr<operations::Operation>> GetOperation(const Context& ctx,
                                                              const common::v1::GetOperationRequest& request,
                                                              const pipeline::CallOptions& opts = {}) const;
  Result<std::shared_ptr<common::v1::ListOperationsResponse>> ListOperations(
      const Context& ctx, const common::v1::ListOperationsRequest& request,
      const pipeline::CallOptions& opts = {}) const;
  Result<std::shared_ptr<alphaops::Operation>> GetAlphaOperation(
      const Context& ctx, const common::v1alpha1::GetOperationRequest& request,
      const pipeline::CallOptions& opts = {}) const;
  Result<std::shared_ptr<common::v1alpha1::ListOperationsResponse>> ListAlphaOperations(
      const Context& ctx, const common::v1alpha1::ListOperationsRequest& request,
      const pipeline::CallOptions& opts = {}) const;

  // Every item of a paginated listing: a copy of request is sent with each
  // next page token until the last page; the caller's request is not
  // touched. A page that fails, or a page token the walk already sent,
  // ends the sequence with an error.
  template <class Req, class Resp>
  auto Filter(const Context& ctx, const std::string& listMethod, const Req& request,
              const pipeline::CallOptions& opts = {}) const {
    using Item = std::remove_cvref_t<decltype(std::declval<const Resp&>().items(0))>;
    auto snapshot = std::make_shared<const Req>(request);
    return Seq<Item>([self = *this, ctx, listMethod, snapshot, opts](const std::function<bool(Result<Item>)>& yield) {
      Req page = *snapshot;
      PageWalk walk(page.page_token());
      for (;;) {
        auto reply = self.template Invoke<Req, Resp>(ctx, listMethod, page, opts);
        if (!reply) {
          yield(reply.error());
          return;
        }
        for (auto& item : *reply->mutable_items()) {
          if (!yield(Result<Item>(std::move(item)))) return;
        }
        const std::string& next = reply->next_page_token();
        if (next.empty()) return;
        if (Error looped = walk.Next(next)) {
          yield(looped);
          return;
        }
        page.set_page_token(next);
      }
    });
  }

 private:
  std::shared_ptr<iface::SDKWithParentID> sdk_;
  conn::ServiceID id_;
};

}  // namespace tarvix::services
