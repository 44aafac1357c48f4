// A client of the key agent's protocol, as far as listing the keys it holds.
// The SSH library signs with the agent through a connection of its own but
// cannot say which keys the agent has; the command needs to know that before
// it makes any call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::ssh {

struct AgentIdentity {
  std::string blob;     // the public key in the SSH wire format
  std::string comment;  // as the key was added
};

class AgentConn {
 public:
  // Connects to the agent's Unix socket.
  static Result<AgentConn> Dial(const std::string& socketPath);
  AgentConn(AgentConn&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  AgentConn& operator=(AgentConn&&) = delete;
  AgentConn(const AgentConn&) = delete;
  ~AgentConn();

  // The agent's keys in the agent's order.
  Result<std::vector<AgentIdentity>> Identities();

 private:
  explicit AgentConn(int fd) : fd_(fd) {}
  int fd_;
};

// The keys of an identities answer (the message after its length field);
// exposed for tests of malformed answers.
Result<std::vector<AgentIdentity>> parseIdentitiesAnswer(std::string_view message);

}  // namespace tarvix::ssh
