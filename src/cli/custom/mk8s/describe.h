// `cluster describe` and `node-group describe`: one managed cluster or node
// group in the human-readable form of pretty.h, whatever --format says.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::mk8s {

struct DescribeFlags {
  std::string id;
  int64_t maxMessageSize = 5;
};

struct DescribeOptions {
  DescribeFlags flags;
  // The positional argument, when one was given.
  std::string positionalID;
  bool hasPositional = false;
  // Reads the resource of the ID.
  std::function<Result<std::unique_ptr<google::protobuf::Message>>(const Context& ctx, const std::string& id)> get;
  bool color = false;
  std::chrono::system_clock::time_point now;
  std::shared_ptr<io::Writer> out;
};

// The v1 cluster of the ID, through the dependency bundle of ctx; every
// command of the mk8s groups reads it from v1.
Result<std::unique_ptr<google::protobuf::Message>> GetClusterMessage(const Context& ctx, const std::string& id);

// The ID from the argument or --id; both given must agree.
Result<std::string> DescribeID(const std::string& flagID, const std::string& positionalID, bool hasPositional);

Error RunDescribe(const Context& ctx, const DescribeOptions& opts);

command::CommandPtr DescribeCluster();
command::CommandPtr DescribeNodeGroup();

}  // namespace tarvix::mk8s
