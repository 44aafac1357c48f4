// What a call is addressed to: the full gRPC service name, and the
// "host:port" text that resolution turns it into.
#pragma once

#include <string>

namespace tarvix::conn {

// "tarvix.compute.v1.InstanceService".
using ServiceID = std::string;
// "compute.api.example:443"; before substitution it may still hold
// "{domain}".
using Address = std::string;

}  // namespace tarvix::conn
