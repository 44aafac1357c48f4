// The server-side preflight check of a generated create, update or edit
// command. A service offers one through a method named PreflightCheck whose
// request carries the check context beside the planned resource's metadata
// and spec; the commands that change such a resource register the three
// preflight flags and run the check right before their real call.
#pragma once

#include <memory>

#include "cli/interactive/preflight/preflight.h"

namespace google::protobuf {
class Descriptor;
class Message;
class MethodDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf
namespace tarvix::sdk {
class SDK;
}  // namespace tarvix::sdk

namespace tarvix::preflightstep {

// The service's preflight method when it can check a request of type
// request (one whose metadata and spec have the types the check request
// holds); null otherwise.
const google::protobuf::MethodDescriptor* MethodFor(const google::protobuf::ServiceDescriptor& service,
                                                    const google::protobuf::Descriptor& request);

// The check function that Run of PreflightOptions calls: sends the preflight
// request built from the check context and the metadata and spec of request.
// Those two are the request's own messages, lent to the check for the call.
//
// fillAs: the method whose parent-ID rule fills an empty metadata.parent_id
// of request from the profile before the check (a create is checked as its
// own call will send it, so a parent of the wrong kind never reaches the
// check); null for none (an update names its resource and is checked with
// the parent exactly as the request has it). The check call itself fills
// nothing. request must outlive the returned function.
interactive::PreflightCheckFunc CheckFunc(std::shared_ptr<sdk::SDK> sdk,
                                          const google::protobuf::MethodDescriptor& preflight,
                                          google::protobuf::Message& request,
                                          const google::protobuf::MethodDescriptor* fillAs);

}  // namespace tarvix::preflightstep
