// The client of the assistant's chat API: JSON over HTTPS with the bearer
// token of the run. One exchange posts a message and polls the answer while
// it is pending; the assistant's requests for approval go to the user and
// the decisions back to the assistant.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/http/client.h"
#include "base/io/io.h"
#include "base/log/logger.h"

namespace tarvix::cli::quillo {

struct MessageContent {
  std::string Type;
  std::string Text;
};

// What the assistant wants to do, waiting for the user's decision.
struct ApprovalRequest {
  std::string ID;
  std::string State;
  std::string Tool;
  std::string Params;  // the raw JSON text of the arguments
};

struct ChatMessage {
  std::string ID;
  std::string ChatID;
  std::string Role;
  std::string State;
  MessageContent Content;
  std::vector<ApprovalRequest> Approvals;
};

struct UserApproval {
  std::string ID;
  std::string State;  // "approved" or "rejected"
};

// Server text made safe to print: control characters (C0, DEL, C1, and so
// ESC) and invalid UTF-8 are dropped, line feeds and tabs kept. An answer
// cannot move the cursor, recolour or repaint what the user is asked.
std::string sanitizeServerText(std::string_view text);

// The body that shows an approval request: the command line with each
// "--" on a line of its own, or the tool and its raw arguments.
std::string approvalBody(const ApprovalRequest& request);

// Asks the user about the pending requests, in order; the decisions in the
// same order.
using ApprovalAsker = std::function<Result<std::vector<UserApproval>>(const std::vector<ApprovalRequest>& pending)>;

struct AgentOptions {
  std::string baseURL;  // ".../api/v1/chats"
  // Sent with every request.
  http::Header headers;
  std::shared_ptr<http::Client> http;
  log::Logger logger = log::Logger::Discard();
  // The spinner's stream, and whether it spins at all.
  std::shared_ptr<io::Writer> out;
  bool progress = true;
  // Between polls of a pending answer, and the limit of one exchange.
  std::chrono::milliseconds pollInterval{1000};
  std::chrono::milliseconds deadline{300000};
  // Idempotency keys of new chats.
  std::function<Result<std::string>()> newUUID;
};

class AgentClient {
 public:
  explicit AgentClient(AgentOptions options) : o_(std::move(options)) {}

  // Sends a message (the first starts the chat) and returns the completed
  // answer.
  Result<ChatMessage> prompt(const Context& ctx, const std::string& text, const std::string& projectID);
  // Sends the decisions about the last answer's approval requests.
  Result<ChatMessage> approve(const Context& ctx, const std::vector<UserApproval>& approvals);
  // The first answer, from message on, that has no pending approval request.
  Result<ChatMessage> resolveApprovals(const Context& ctx, ChatMessage message, const ApprovalAsker& ask);

  const std::string& chatID() const { return chatID_; }
  const std::string& lastMessageID() const { return lastMessageID_; }

 private:
  Result<ChatMessage> send(const Context& ctx, const std::string& url, const std::string& body);
  // One HTTP exchange; the decoded JSON answer.
  Result<std::string> request(const Context& ctx, const std::string& method, const std::string& url,
                              const std::optional<std::string>& body);
  std::string messagesURL() const;

  AgentOptions o_;
  std::string chatID_;
  std::string lastMessageID_;
};

}  // namespace tarvix::cli::quillo
