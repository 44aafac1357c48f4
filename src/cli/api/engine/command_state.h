// The state a generated command keeps between its building and its run: the
// flags request that the proto flags write into, the flag sets that group
// those flags by message and by oneof branch, the values of the flags that
// are not written straight into the request, and the family's extra flags.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/command/flags.h"
#include "cli/api/engine/schema_info.h"
#include "cli/api/updaterun/update_run.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
class MethodDescriptor;
class OneofDescriptor;
}  // namespace google::protobuf

namespace tarvix::interactive {
struct PreflightOptions;
}  // namespace tarvix::interactive

namespace tarvix::engine {

struct ServiceTable;
struct MethodEntry;

// One proto flag.
struct ProtoFlag {
  command::FlagPtr flag;
  const google::protobuf::FieldDescriptor* field = nullptr;
  google::protobuf::Message* owner = nullptr;  // the message holding field (request, nested or wrapper)
  std::string path;                            // the field mask path, "spec.boot_disk.attach_mode"
  bool required = false;
  // Stores a value the flag keeps itself into owner (enum numbers, JSON
  // lists, timestamps, maps, empty messages); run only for a given flag.
  // Unset for flags that write into the request when parsed.
  std::function<Error()> apply;
  // The deprecated field whose details the flag carries: its own field, or
  // the deprecated message it sits in. Null for a flag in use.
  const google::protobuf::FieldDescriptor* deprecatedBy = nullptr;
  // The enum flag value, for the deprecation notices of its options.
  std::shared_ptr<command::FlagValue> enumValue;
  // The switch of the only member of a required oneof: help shows the
  // member as a required block, the flag itself stays optional.
  bool oneofRequired = false;
};

struct MessageNode;

// One member of a oneof: its flags and the wrapper that selects it.
struct BranchNode {
  const google::protobuf::FieldDescriptor* member = nullptr;
  // A message of the oneof's containing type that holds only this member;
  // its flags write there, and a run that selects the branch moves the
  // member into the flags request.
  std::unique_ptr<google::protobuf::Message> wrapper;
  std::vector<ProtoFlag*> flags;  // every flag of the member, as MessageNode::flags
  std::string flagPrefix;  // "boot-disk-managed-disk"
  std::unique_ptr<MessageNode> message;  // a message member with fields
  ProtoFlag* leaf = nullptr;             // a scalar (or empty-message) member
};

struct OneofNode {
  const google::protobuf::OneofDescriptor* oneof = nullptr;
  bool required = false;
  std::vector<std::unique_ptr<BranchNode>> branches;
};

// A message of the flags request that gives flags.
struct MessageNode {
  const google::protobuf::FieldDescriptor* field = nullptr;  // null for the request
  google::protobuf::Message* message = nullptr;
  std::string path;        // "spec.boot_disk"; empty for the request
  std::string flagPrefix;  // "boot-disk"; empty for the request
  bool required = false;   // the block's "[required]" tag
  // The nearest deprecated field at or above this message, whose details
  // its flags carry; null when none is.
  const google::protobuf::FieldDescriptor* deprecatedBy = nullptr;
  // This message is, or sits in, a field marked secret: every value its
  // flags take is a secret.
  bool secret = false;
  // Every flag at this message and below, in definition order. A name
  // given twice keeps its first flag (see CommandState::flags); the later
  // one is never set from a command line.
  std::vector<ProtoFlag*> flags;
  // A message whose presence is a setting of its own: the switch that sends
  // it (also empty) or, given false, drops it. Null otherwise.
  ProtoFlag* presence = nullptr;
  // The message once a run has dropped it from the flags request: kept
  // alive, since flags given on the command line still point into it.
  std::unique_ptr<google::protobuf::Message> dropped;
  std::vector<ProtoFlag*> leaves;                   // own leaf fields, declaration order
  std::vector<std::unique_ptr<MessageNode>> children;  // singular message fields
  std::vector<ProtoFlag*> lists;                    // JSON-list flags of repeated message fields
  std::vector<OneofNode> oneofs;                    // oneofs of two or more members
  std::vector<ProtoFlag*> singleMembers;            // flags of single-member oneofs
  std::vector<std::unique_ptr<MessageNode>> singleMessages;  // message members of single-member oneofs
};

struct CommandState {
  const google::protobuf::MethodDescriptor* method = nullptr;
  // The service's table, kept alive by the state: service and entry point
  // into it, and the command's lazy initialisation, which held it until
  // then, is gone once the state is built.
  std::shared_ptr<const ServiceTable> table;
  const ServiceTable* service = nullptr;
  const MethodEntry* entry = nullptr;  // null: no table entry for the method
  Family family = Family::kRead;
  MethodMode mode = MethodMode::kPlain;

  std::unique_ptr<google::protobuf::Message> request;  // the flags request
  std::unique_ptr<MessageNode> root;
  // The request-level flags: root->flags, the first flag of each name.
  std::vector<command::FlagPtr> flags;
  std::vector<std::unique_ptr<ProtoFlag>> protoFlags;   // every proto flag, definition order
  bool hasIDFlag = false;
  // Full names of the fields without a flag: left out by the service table,
  // or a resource metadata field whose name another field's flag takes.
  std::vector<std::string> suppressedFields;

  // Update commands: --labels-add and --labels-remove.
  updaterun::LabelValues labels;

  // Extra flags of the families.
  bool async = false;
  bool interactive = false;
  bool all = false;
  // Creates and updates of a service with a server-side preflight check:
  // the check's method and the values of its three flags; null otherwise.
  const google::protobuf::MethodDescriptor* preflightMethod = nullptr;
  std::shared_ptr<interactive::PreflightOptions> preflight;
  // Family-owned values (update modes, diff...) that a family plug-in keeps
  // per command.
  std::shared_ptr<void> familyData;
};

}  // namespace tarvix::engine
