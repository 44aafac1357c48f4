/*
 * Makes blocking unary calls to the fake cloud and returns status, response bytes and both
 * metadata lists in one value. NewChannel picks the credentials from the fake's own TLS setting;
 * CallUnary turns gRPC's callback into a wait, and its message overload serializes and defers to
 * the bytes overload. Metadata is copied out of the client context, so a reply stays valid after
 * the context is gone.
 */
#include "testing/fakecloud/client.h"

#include <google/protobuf/message.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/byte_buffer.h>

#include <future>

#include "testing/fakecloud/fakecloud.h"

namespace tarvix::fakecloud {
namespace {

std::string First(const MetadataList& list, std::string_view key) {
  for (const auto& [k, v] : list) {
    if (k == key) return v;
  }
  return std::string();
}

template <class Multimap>
MetadataList ToList(const Multimap& m) {
  MetadataList out;
  // Built from data and size because gRPC's string_ref is not null-terminated and binary values
  // may hold zero bytes.
  for (const auto& [k, v] : m) out.emplace_back(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
  return out;
}

}  // namespace

std::string UnaryReply::Initial(std::string_view key) const { return First(initialMetadata, key); }
std::string UnaryReply::Trailing(std::string_view key) const { return First(trailingMetadata, key); }

std::shared_ptr<grpc::Channel> NewChannel(const FakeCloud& fake) {
  if (!fake.TLS()) return grpc::CreateChannel(fake.Address(), grpc::InsecureChannelCredentials());
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = fake.CACertPEM();
  return grpc::CreateChannel(fake.Address(), grpc::SslCredentials(ssl));
}

UnaryReply CallUnary(const std::shared_ptr<grpc::Channel>& channel, const std::string& method, const std::string& request,
                     const CallOptions& options) {
  grpc::GenericStub stub(channel);
  grpc::ClientContext ctx;
  // The deadline also bounds the wait on the future below: gRPC reports DEADLINE_EXCEEDED through
  // the callback when no answer comes in time.
  ctx.set_deadline(std::chrono::system_clock::now() + options.timeout);
  for (const auto& [key, value] : options.metadata) ctx.AddMetadata(key, value);

  grpc::Slice slice(request);
  grpc::ByteBuffer requestBuffer(&slice, 1);
  grpc::ByteBuffer responseBuffer;
  std::promise<grpc::Status> done;
  stub.UnaryCall(&ctx, method, grpc::StubOptions(), &requestBuffer, &responseBuffer,
                 [&done](grpc::Status status) { done.set_value(std::move(status)); });

  UnaryReply reply;
  // The context, buffers and promise live on this stack, so the function must not return before
  // the callback has run. The metadata below is complete only once the status is in.
  reply.status = done.get_future().get();
  reply.initialMetadata = ToList(ctx.GetServerInitialMetadata());
  reply.trailingMetadata = ToList(ctx.GetServerTrailingMetadata());
  if (reply.status.ok()) {
    // The bytes may arrive split over several slices. After a failed status, or if the dump fails,
    // response stays empty.
    std::vector<grpc::Slice> slices;
    if (responseBuffer.Dump(&slices).ok()) {
      for (const grpc::Slice& s : slices) reply.response.append(reinterpret_cast<const char*>(s.begin()), s.size());
    }
  }
  return reply;
}

UnaryReply CallUnary(const std::shared_ptr<grpc::Channel>& channel, const std::string& method, const google::protobuf::Message& request,
                     const CallOptions& options) {
  return CallUnary(channel, method, request.SerializeAsString(), options);
}

}  // namespace tarvix::fakecloud
