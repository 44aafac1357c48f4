// `quillo [prompt]`: asks the platform's AI assistant and prints its
// Markdown answer rendered for the terminal; with --chat, one conversation
// of several messages. The CLI runs nothing the assistant asks for: it
// shows each request for approval and relays the user's decision.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "base/log/logger.h"
#include "cli/command/command.h"

namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::cli::quillo {

// The chat API's base URL: the assistant's host label before the API
// endpoint in use.
std::string getAgentURL(const Deps& deps);

// One question, one answer (rendered), after the approvals it asks for.
Result<std::string> Prompt(command::Command& cmd, const log::Logger& logger, std::shared_ptr<io::Writer> out,
                           const std::string& prompt, const std::string& projectID);
// Messages read one after another until an empty one; returns "".
Result<std::string> Chat(command::Command& cmd, const log::Logger& logger, std::shared_ptr<io::Writer> out,
                         const std::string& prompt, const std::string& projectID);

command::CommandPtr NewQuilloCommand();

}  // namespace tarvix::cli::quillo
