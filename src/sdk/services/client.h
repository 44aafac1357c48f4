// What every service client does on every call: fill empty parent IDs,
// send the reset mask of updates, resolve the service's address, dial (or
// reuse) its connection and make the call through the pipeline. The typed
// clients are generated over this, one line per method with the method's
// constant description:
//
//   Result<Instance> Get(const Context& ctx, const GetInstanceRequest& req, const CallOptions& opts) {
//     return client_.Call<Instance>(ctx, kMethods[0], req, opts);
//   }
//
// The schema-driven commands call by method path, and the same rule
// (fill_rule.h) is then read from the method's descriptor.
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
#include "sdk/services/method_spec.h"
#include "sdk/services/operation_reader.h"
#include "sdk/services/paging.h"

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

// The same for a method whose rule is known: request is filled by spec
// unless it is null; sent is what goes out (request itself, when given).
Error CallMethod(iface::SDKWithParentID& sdk, const Context& ctx, const conn::ServiceID& id, const MethodSpec& spec,
                 pipeline::Message* request, const pipeline::Message& sent, pipeline::Message& reply,
                 const pipeline::CallOptions& opts, std::shared_ptr<conn::ClientConn>* used = nullptr);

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

  // A method of a generated client. A request taken as const is never
  // filled (its method fills nothing).
  template <class Resp, class Req>
  Result<Resp> Call(const Context& ctx, const MethodSpec& spec, Req& request,
                    const pipeline::CallOptions& opts = {}) const {
    Resp reply;
    TARVIX_RETURN_IF_ERROR(CallMethod(*sdk_, ctx, id_, spec, fillable(request), request, reply, opts));
    return reply;
  }
  template <class Req>
  Result<std::shared_ptr<operations::Operation>> CallOperation(const Context& ctx, const MethodSpec& spec,
                                                               Req& request,
                                                               const pipeline::CallOptions& opts = {}) const {
    return callOperation(ctx, spec, fillable(request), request, opts);
  }
  template <class Req>
  Result<std::shared_ptr<alphaops::Operation>> CallAlphaOperation(const Context& ctx, const MethodSpec& spec,
                                                                  Req& request,
                                                                  const pipeline::CallOptions& opts = {}) const {
    return callAlphaOperation(ctx, spec, fillable(request), request, opts);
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
  // touched. A page that fails, a page token the walk already sent, or a
  // walk past the PageLimits ends the sequence with an error.
  template <class Req, class Resp>
  auto Filter(const Context& ctx, const std::string& listMethod, const Req& request,
              const pipeline::CallOptions& opts = {}) const {
    return walk<Req, Resp>(request, [self = *this, ctx, listMethod, opts](Req& page) {
      return self.template Invoke<Req, Resp>(ctx, listMethod, page, opts);
    });
  }
  // The same over a generated client's List.
  template <class Req, class Resp>
  auto Filter(const Context& ctx, const MethodSpec& list, const Req& request,
              const pipeline::CallOptions& opts = {}) const {
    return walk<Req, Resp>(request, [self = *this, ctx, list, opts](Req& page) {
      return self.template Call<Resp>(ctx, list, page, opts);
    });
  }

 private:
  template <class Req>
  static pipeline::Message* fillable(Req& request) {
    if constexpr (std::is_const_v<Req>) {
      return nullptr;
    } else {
      return &request;
    }
  }

  Result<std::shared_ptr<operations::Operation>> callOperation(const Context& ctx, const MethodSpec& spec,
                                                               pipeline::Message* request,
                                                               const pipeline::Message& sent,
                                                               const pipeline::CallOptions& opts) const;
  Result<std::shared_ptr<alphaops::Operation>> callAlphaOperation(const Context& ctx, const MethodSpec& spec,
                                                                  pipeline::Message* request,
                                                                  const pipeline::Message& sent,
                                                                  const pipeline::CallOptions& opts) const;

  // Runs list on a copy of request with each next page token until the last
  // page.
  template <class Req, class Resp, class List>
  static auto walk(const Req& request, List list) {
    using Item = std::remove_cvref_t<decltype(std::declval<const Resp&>().items(0))>;
    auto snapshot = std::make_shared<const Req>(request);
    return Seq<Item>([list = std::move(list), snapshot](const std::function<bool(Result<Item>)>& yield) {
      Req page = *snapshot;
      PageWalk walk(page.page_token());
      for (;;) {
        Result<Resp> reply = list(page);
        if (!reply) {
          yield(reply.error());
          return;
        }
        if (Error tooMuch = walk.Received(reply->ByteSizeLong())) {
          yield(tooMuch);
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

  std::shared_ptr<iface::SDKWithParentID> sdk_;
  conn::ServiceID id_;
};

}  // namespace tarvix::services
