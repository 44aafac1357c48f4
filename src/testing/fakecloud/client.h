// A minimal client of the fake cloud for tests: a channel that trusts the
// fake's CA (or plaintext), and one blocking generic unary call.
#pragma once

#include <grpcpp/support/status.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/fakecloud/fault.h"

namespace google::protobuf {
class Message;
}
namespace grpc {
class Channel;
}

namespace tarvix::fakecloud {

class FakeCloud;

// A channel to the fake: TLS that trusts only the fake's CA, or plaintext
// when the fake serves plaintext.
std::shared_ptr<grpc::Channel> NewChannel(const FakeCloud& fake);

struct UnaryReply {
  grpc::Status status;
  std::string response;  // the serialized response message
  MetadataList initialMetadata;
  MetadataList trailingMetadata;

  // The first value of a key in the initial metadata or the trailers; empty
  // when there is none.
  std::string Initial(std::string_view key) const;
  std::string Trailing(std::string_view key) const;
};

struct CallOptions {
  std::chrono::milliseconds timeout{10000};
  MetadataList metadata;
};

// One unary call of the method path with a serialized request, through a
// generic stub and a fresh client context; waits for the answer.
UnaryReply CallUnary(const std::shared_ptr<grpc::Channel>& channel, const std::string& method, const std::string& request,
                     const CallOptions& options = {});
UnaryReply CallUnary(const std::shared_ptr<grpc::Channel>& channel, const std::string& method, const google::protobuf::Message& request,
                     const CallOptions& options = {});

}  // namespace tarvix::fakecloud
