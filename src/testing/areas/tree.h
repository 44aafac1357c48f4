// The generated part of the command tree as the shared area checks see it:
// the real tree the program builds, walked for its service groups and the
// method commands below them (aliases, which stand for commands elsewhere,
// left out).
#pragma once

#include <string>
#include <vector>

#include "cli/command/command.h"

namespace google::protobuf {
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::engine {
struct ServiceTable;
}  // namespace tarvix::engine

namespace tarvix::areas {

struct MethodCommand {
  const google::protobuf::MethodDescriptor* method = nullptr;
  command::Command* command = nullptr;
};

// One service group of the tree; for a service whose group is dissolved,
// the group that holds its commands.
struct ServiceCommands {
  std::string service;  // the service's full name; empty when the group has no method command
  command::Command* group = nullptr;
  const engine::ServiceTable* table = nullptr;  // null when the group has no method command
  std::vector<MethodCommand> methods;           // the group's method commands, by name
  // Method commands a hand-written package took out of the group to put its
  // own command in their place.
  std::vector<MethodCommand> replaced;
  // The group's other commands that run (operation get, list and wait,
  // edit...), at any depth below it.
  std::vector<command::Command*> extras;

  // The method command of a method name; null when there is none.
  command::Command* CommandOf(const std::string& methodName) const;
};

struct GeneratedTree {
  command::CommandPtr root;
  std::vector<ServiceCommands> services;  // in tree order

  // The group of a service; null when the tree has none.
  const ServiceCommands* Find(const std::string& service) const;
};

// The whole tree as the program builds it (address names registered, tree
// passes run), with every generated command built: commands are otherwise
// completed on first use. The program builds its tree once per process, so
// every test that needs the real tree in process takes it from here.
const GeneratedTree& TheGeneratedTree();

}  // namespace tarvix::areas
