// What a test makes the fake cloud do to the calls of one method.
#pragma once

#include <grpcpp/support/status_code_enum.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace google::protobuf {
class Message;
}

namespace tarvix::fakecloud {

using MetadataList = std::vector<std::pair<std::string, std::string>>;

// One fault for the calls of a method. A fault with code OK does not fail the
// call: the call is served as usual and only the metadata, trailers and delay
// apply.
struct Fault {
  // The status the call ends with instead of being served.
  grpc::StatusCode code = grpc::StatusCode::OK;
  std::string message;
  // Packed into the google.rpc.Status of the "grpc-status-details-bin"
  // trailer (a tarvix.common.v1.ServiceError, for example).
  std::vector<std::shared_ptr<const google::protobuf::Message>> details;

  // Response metadata, keys in lower case ("x-request-id", "x-trace-id").
  MetadataList initialMetadata;
  // Trailers; a key ending in "-bin" carries bytes, such as the serialized
  // tarvix.common.v1.Warnings of "x-tarvix-warnings-bin".
  MetadataList trailingMetadata;

  // How long the server waits before it answers.
  std::chrono::milliseconds delay{0};

  // How many calls the fault applies to before the next fault (or normal
  // service) takes over; 0 applies it to every call. "Fail twice, then
  // succeed" is {code, ..., times = 2}.
  int times = 0;

  // A failing call answers with a trailers-only response: the initial
  // metadata travels with the status in the trailers, as it does when a
  // server (or a proxy in front of it) fails before sending any header.
  // Otherwise the initial metadata has a header frame of its own, also
  // before a failing status.
  bool trailersOnly = false;
};

// The key of the trailer that carries warnings.
inline constexpr const char* kWarningsTrailer = "x-tarvix-warnings-bin";

// How the operations that a method starts behave.
struct OperationBehavior {
  // Reads of the operation through an operation service that still find it
  // running; the next read finds it finished. 0 finishes it at once.
  int pollsBeforeDone = 0;
  // The outcome. With a code other than OK the operation fails and the
  // change it stands for is not applied.
  grpc::StatusCode code = grpc::StatusCode::OK;
  std::string message;
  std::vector<std::shared_ptr<const google::protobuf::Message>> details;
  // The operation's description; empty for the method's name and the
  // resource's type ("Create Job").
  std::string description;
};

}  // namespace tarvix::fakecloud
