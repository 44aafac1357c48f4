// The per-service data of the generated commands. Everything else about a
// generated command (flags, texts, run function) comes from the schema, so
// a new service is its .proto files plus one of these tables.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::engine {

// A flag alias of a method command (the "flag_aliases" annotation).
struct FlagAliasEntry {
  std::string alias = {};
  std::string flag = {};
  bool hideOriginal = false;
  bool hidden = false;
};

// What a service table changes on the command of one method. Methods
// without an entry get the defaults from the schema. Every member of these
// tables has a default, so that an entry names only what it changes.
struct MethodEntry {
  std::string method = {};                        // the schema's method name, "GetByName"
  std::string use = {};                           // replaces the derived first word of Use ("get-by-name")
  bool skip = false;                              // no command for this method
  bool hidden = false;                            // hidden in listings (aggregated methods always are)
  std::string example = {};                       // the Example text; "tarvix " names the program
  std::vector<std::string> aliases = {};          // command aliases
  std::vector<std::string> hiddenFlags = {};      // proto flags hidden from help
  std::vector<std::string> suppressedFlags = {};  // proto flags not defined at all
  std::vector<FlagAliasEntry> flagAliases = {};
  std::string nonlocalAliases = {};               // the "nonlocal_aliases_unprocessed" text
  // The run prints the finished operation and never reads the resource
  // again, and --async has the short usage, as for a deletion (a method that
  // withdraws or destroys what the operation names).
  bool printsOperation = false;
  // The request field (a dotted path) the method's result is made of, as an
  // encrypt's ciphertext is of its "plaintext": where a word the request has
  // no place for was given and that field stays empty, the word is refused,
  // since the result would be made without what was typed.
  std::string madeFrom = {};
};

// The order of a message's groups and flag lines in the classic help's
// listing of a command's proto flags. Each block lists its groups, then its
// "one of" groups, then its flag lines; the orders differ within them.
enum class HelpOrder {
  // Groups of message fields and of repeated message fields by name, the
  // member of a one-member oneof first among them (or, a value, first among
  // the lines); then the other fields in declaration order.
  kSingleMembersFirst,
  // Groups of message fields and of repeated message fields by name, then
  // the one-member oneofs' members, each a group; then the other fields in
  // declaration order.
  kMessagesThenMembers,
  // Groups of message fields in declaration order, then the oneofs in
  // declaration order (one of one member as that member alone); then the
  // other fields, repeated message fields among them, in declaration order.
  kDeclared,
};

// A hand-written command attached to the service group after the generated
// ones (the instance service's "logs", for example).
struct ExtraChild {
  std::function<command::CommandPtr()> build = {};
};

struct ServiceTable {
  std::string service = {};  // full name: "tarvix.compute.v1.InstanceService"
  std::string use = {};      // the service group's Use: "instance"
  std::vector<MethodEntry> methods = {};
  std::vector<ExtraChild> extraChildren = {};
  bool noOperationGroup = false;  // the service keeps no "operation" group
  bool noEdit = false;            // the service keeps no "edit" commands
  // Help repeats a presence switch's usage on the heading of its message.
  bool presenceHeadings = false;
  // The classic help shows an enum list flag as it shows a single enum:
  // "<value> (string)".
  bool enumListsAsOne = false;
  HelpOrder helpOrder = HelpOrder::kSingleMembersFirst;
  // The service group is dissolved: its commands, in name order, go straight
  // into the version group, so no path names the service group.
  bool intoVersion = false;
};

// The service groups of one version group, in build order.
struct VersionTable {
  std::string area = {};     // "compute", or a sub-area path "msp postgresql"
  std::string version = {};  // "v1"
  std::vector<ServiceTable> services = {};
  // Groups of schema packages that have no commands (yet): they keep the
  // package's place in the tree and vanish, aliases included, in the
  // start-up pass that removes empty groups.
  std::vector<std::string> emptyGroups = {};
};

}  // namespace tarvix::engine
