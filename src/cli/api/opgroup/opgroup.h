// The `operation` group of a service whose methods return operations:
// `get`, `list` and `wait`, looking at the service's operations through the
// common operation service on the service's own connection. Built from the
// service's full name alone: the service's descriptor is read only when
// `wait` runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::opgroup {

// "Manage operations for " + the service's name (the last part of its full
// name) without "Service" + " service.", a letter after a digit capitalised
// as in the service's bindings ("K8SRelease").
std::string GroupShort(std::string_view service);

// service is the full name, "tarvix.compute.v1.DiskService".
// The group with its three commands attached in the order get, list, wait.
// `wait` re-reads the operation's resource with the service's Get when the
// service has one taking the ID and prints it. Where that read answers
// NotFound after a delete or one of the ending methods (names of the
// service's methods that remove what their operation names, as a purge
// does), the finished operation is printed instead.
command::CommandPtr NewOperationGroup(std::string_view service, std::vector<std::string> endingMethods = {});

// The same over the v1alpha1 operation service, for the services that
// still return the older operation message; its wait polls quietly.
command::CommandPtr NewAlphaOperationGroup(std::string_view service);

command::CommandPtr NewGetCommand(std::string_view service);
command::CommandPtr NewListCommand(std::string_view service);
command::CommandPtr NewWaitCommand(std::string_view service, std::vector<std::string> endingMethods = {});

}  // namespace tarvix::opgroup
