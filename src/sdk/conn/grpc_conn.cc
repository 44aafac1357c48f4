#include "sdk/conn/grpc_conn.h"

#include <google/protobuf/message.h>
#include <grpc/support/time.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/channel_arguments.h>
#include <grpcpp/support/proto_buffer_reader.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

#include "base/text/quote.h"
#include "google/rpc/status.pb.h"
#include "sdk/conn/server_trust.h"
#include "sdk/metadata/metadata.h"
#include "sdk/status/status.h"

namespace tarvix::conn {
namespace {

// A deadline that gRPC reports as passed may come a hair before our own
// clock agrees; wait that long so that the context reports it too.
constexpr auto kDeadlineSkew = std::chrono::milliseconds(20);

Result<std::shared_ptr<grpc::ChannelCredentials>> credentialsFor(TransportSecurity security) {
  switch (security) {
    case TransportSecurity::Insecure:
      return grpc::InsecureChannelCredentials();
    case TransportSecurity::TLSNoVerify:
      return NoVerifyTLSCredentials();
    case TransportSecurity::TLS:
      break;
  }
  return VerifiedTLSCredentials();
}

int clampMillis(std::chrono::milliseconds d) {
  return static_cast<int>(std::clamp<int64_t>(d.count(), 1, std::numeric_limits<int>::max()));
}

grpc::ChannelArguments channelArgs(const DialSettings& s) {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
  // Addresses come from our resolver chain; no service config is fetched.
  args.SetInt(GRPC_ARG_SERVICE_CONFIG_DISABLE_RESOLUTION, 1);
  // Each connection keeps its own transport, so that a new connection is a
  // new connection and closing one ends it, whatever other channels exist.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  if (s.keepalive) {
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, clampMillis(s.keepalive->time));
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, clampMillis(s.keepalive->timeout));
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, s.keepalive->permitWithoutStream ? 1 : 0);
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
  }
  if (!s.userAgent.empty()) args.SetUserAgentPrefix(s.userAgent);
  if (s.maxRecvMsgSize) args.SetMaxReceiveMessageSize(*s.maxRecvMsgSize);
  return args;
}

void copyMetadata(const std::multimap<grpc::string_ref, grpc::string_ref>& from, metadata::MD& to) {
  to.clear();
  for (const auto& [k, v] : from) to[std::string(k.data(), k.size())].emplace_back(v.data(), v.size());
}

Error statusError(const grpc::Status& st) {
  status::Status out;
  out.code = static_cast<status::Code>(st.error_code());
  out.message = st.error_message();
  if (!st.error_details().empty()) {
    google::rpc::Status details;
    if (details.ParseFromString(st.error_details())) {
      for (const auto& any : details.details()) out.details.push_back({any.type_url(), any.value()});
    }
  }
  return status::NewError(std::move(out));
}

// gRPC aborts the process on metadata it cannot send, so a bad key or value
// fails the call here instead: keys of lower-case letters, digits and
// "-_.", values of printable ASCII unless the key ends in "-bin".
Error checkMetadata(const metadata::MD& md) {
  for (const auto& [key, values] : md) {
    const bool keyOK = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    });
    if (!keyOK) {
      return status::NewError(status::Code::Internal,
                              "header key " + text::Quote(key) + " contains illegal characters");
    }
    if (key.ends_with("-bin")) continue;
    for (const auto& v : values) {
      if (!metadata::CanCarry(v)) {
        return status::NewError(status::Code::Internal, "header key " + text::Quote(key) +
                                                            " contains value with non-printable ASCII characters");
      }
    }
  }
  return Error();
}

// A call that did not start because the context had already ended, as gRPC
// would report it.
Error contextStatus(const Error& ctxErr) {
  const auto code = errors::Is(ctxErr, ContextDeadlineExceededError()) ? status::Code::DeadlineExceeded
                                                                       : status::Code::Canceled;
  return status::NewError(code, ctxErr.Message());
}

class grpcConn : public ClientConn {
 public:
  grpcConn(std::shared_ptr<grpc::Channel> channel, std::vector<pipeline::UnaryInterceptor> interceptors)
      : stub_(std::make_shared<grpc::GenericStub>(channel)) {
    invoker_ = pipeline::Chain(interceptors, [this](const Context& ctx, const std::string& method,
                                                    const pipeline::Message& request, pipeline::Message& reply,
                                                    const pipeline::CallOptions& opts) {
      return invoke(ctx, method, request, reply, opts);
    });
  }

  Error Invoke(const Context& ctx, const std::string& method, const pipeline::Message& request,
               pipeline::Message& reply, const pipeline::CallOptions& opts) override {
    if (closed_.load()) return closingError();
    return invoker_(ctx, method, request, reply, opts);
  }

  Error Close() override {
    if (closed_.exchange(true)) return closingError();
    return Error();
  }

 private:
  static Error closingError() {
    return status::NewError(status::Code::Canceled, "grpc: the client connection is closing");
  }

  Error invoke(const Context& ctx, const std::string& method, const pipeline::Message& request,
               pipeline::Message& reply, const pipeline::CallOptions& opts) {
    if (Error e = ctx.Err()) return contextStatus(e);
    std::string payload;
    if (!request.SerializeToString(&payload)) {
      return status::NewError(status::Code::Internal, "grpc: error while marshaling: " + request.GetTypeName());
    }
    grpc::Slice slice(std::move(payload));
    grpc::ByteBuffer requestBuffer(&slice, 1);
    grpc::ByteBuffer replyBuffer;

    // The client context is shared with the cancellation hook, which may
    // still be running when the call has ended. It sets no authority: the
    // call goes to the host whose name the handshake checked, which is the
    // only check of it (server_trust.h).
    auto cc = std::make_shared<grpc::ClientContext>();
    const auto deadline = ctx.Deadline();
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now());
      cc->set_deadline(gpr_time_add(gpr_now(GPR_CLOCK_MONOTONIC),
                                    gpr_time_from_nanos(std::max<int64_t>(left.count(), 0), GPR_TIMESPAN)));
    }
    if (const metadata::MD* md = metadata::OutgoingView(ctx)) {
      if (Error bad = checkMetadata(*md)) return bad;
      for (const auto& [key, values] : *md) {
        for (const auto& v : values) cc->AddMetadata(key, v);
      }
    }

    // The call runs on a completion queue of its own, which this thread
    // waits on: the callback form of the call would start a pool of
    // threads to deliver one completion.
    grpc::CompletionQueue cq;
    grpc::Status st;
    auto stopWatching = ctx.AfterCancel([cc] { cc->TryCancel(); });
    auto rpc = stub_->PrepareUnaryCall(cc.get(), method, requestBuffer, &cq);
    rpc->StartCall();
    rpc->Finish(&replyBuffer, &st, &st);
    void* tag = nullptr;
    bool ok = false;
    // A unary call's one completion always comes, cancelled or not.
    cq.Next(&tag, &ok);
    stopWatching();
    cq.Shutdown();
    while (cq.Next(&tag, &ok)) {
    }

    const bool failed = !st.ok();
    if (!opts.headerSinks.empty()) {
      // A failure answered with trailers only has one metadata block, which
      // is its header as much as its trailer.
      const auto& initial = cc->GetServerInitialMetadata();
      const auto& headerSource = failed && initial.empty() ? cc->GetServerTrailingMetadata() : initial;
      for (metadata::MD* sink : opts.headerSinks) copyMetadata(headerSource, *sink);
    }
    for (metadata::MD* sink : opts.trailerSinks) copyMetadata(cc->GetServerTrailingMetadata(), *sink);

    if (failed) {
      if (st.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED && deadline) {
        const auto now = Clock::now();
        if (now < *deadline && *deadline - now <= kDeadlineSkew) std::this_thread::sleep_until(*deadline);
      }
      return statusError(st);
    }
    // Parsed from the received slices themselves, not from a copy of them.
    grpc::ProtoBufferReader reader(&replyBuffer);
    if (!reader.status().ok()) {
      return status::NewError(status::Code::Internal, "grpc: failed to read the response");
    }
    if (!reply.ParseFromZeroCopyStream(&reader)) {
      return status::NewError(status::Code::Internal,
                              "grpc: failed to unmarshal the received message: " + reply.GetTypeName());
    }
    return Error();
  }

  std::shared_ptr<grpc::GenericStub> stub_;
  pipeline::UnaryInvoker invoker_;
  std::atomic<bool> closed_{false};
};

}  // namespace

Result<std::shared_ptr<ClientConn>> NewGRPCConn(const Address& address, const std::vector<DialOption>& opts) {
  const DialSettings settings = ResolveDialSettings(opts);
  auto credentials = credentialsFor(settings.security);
  if (!credentials.ok()) return credentials.error();
  auto channel = grpc::CreateCustomChannel(address, *credentials, channelArgs(settings));
  if (!channel) return errors::New("create connection to " + address);
  return std::shared_ptr<ClientConn>(std::make_shared<grpcConn>(std::move(channel), settings.interceptors));
}

}  // namespace tarvix::conn
