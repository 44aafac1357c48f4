// The `operation` group of a service whose methods return operations:
// `get`, `list` and `wait`, looking at the service's operations through the
// common operation service on the service's own connection. Built from the
// service's descriptor alone.
#pragma once

#include <string>

#include "cli/command/command.h"

namespace google::protobuf {
class ServiceDescriptor;
}  // namespace google::protobuf

namespace tarvix::opgroup {

// "Manage operations for " + the service's name without "Service" +
// " service.".
std::string GroupShort(const google::protobuf::ServiceDescriptor& service);

// The group with its three commands attached in the order get, list, wait.
// `wait` re-reads the operation's resource with the service's Get when the
// service has one taking the ID, except after a delete.
command::CommandPtr NewOperationGroup(const google::protobuf::ServiceDescriptor& service);

// The same over the v1alpha1 operation service, for the services that
// still return the older operation message; its wait polls quietly.
command::CommandPtr NewAlphaOperationGroup(const google::protobuf::ServiceDescriptor& service);

command::CommandPtr NewGetCommand(const google::protobuf::ServiceDescriptor& service);
command::CommandPtr NewListCommand(const google::protobuf::ServiceDescriptor& service);
command::CommandPtr NewWaitCommand(const google::protobuf::ServiceDescriptor& service);

}  // namespace tarvix::opgroup
