// What the AI commands print for people: sizes, relative times, state
// colours, aligned blocks, the job and endpoint views and the follow-up
// commands after them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/io/io.h"
#include "cli/command/command.h"

namespace google::protobuf {
class Timestamp;
}  // namespace google::protobuf
namespace tarvix::ai::v1 {
class Endpoint;
class Job;
class JobStateDetails;
class PricingModelSpec;
}  // namespace tarvix::ai::v1

namespace tarvix::ai {

using Clock = std::chrono::system_clock;

// "%d B" below 1024, else the count in KiB, MiB, GiB or TiB with one
// decimal cut, not rounded ("1.5 KiB", "10 GiB").
std::string humanBytes(int64_t n);

// The distance from now in whole minutes, hours or days ("5 minutes ago",
// "in 2 hours", "just now"); "-" without a time.
std::string formatCreatedAt(const google::protobuf::Timestamp* created, Clock::time_point now);

// The state in its colour (red failures, green running, yellow on the way,
// grey finished); other states unchanged. NO_COLOR turns it off.
std::string colorizeState(std::string_view state);
// colorizeState when the command's output gets colours (--color, else a
// terminal whose TERM is not "dumb"), else the identity.
std::function<std::string(std::string_view)> stateFormatter(command::Command& cmd);

// A titled block whose rows "  LABEL\tVALUE" are aligned when it is flushed.
class Section {
 public:
  Section(io::Writer& w, std::string_view title);
  // The value is text from a server: its control characters are escaped
  // on a terminal. A styled value was cleaned by the caller.
  void Row(std::string_view label, std::string_view value);
  void StyledRow(std::string_view label, std::string_view styled);
  void Flush();

 private:
  io::Writer& w_;
  std::string rows_;
};
Section section(io::Writer& w, std::string_view title);

// "On-demand", "Follows spot price", "Spot pricing policy (ID)"; empty
// without a pricing model.
std::string formatPricingModel(const ai::v1::PricingModelSpec* pricing);

// One text per quota violation of the state details' service error:
// "QUOTA (limit: L, requested: R)".
std::vector<std::string> jobQuotaDetails(const ai::v1::JobStateDetails* details);

// The readable views on the command's output; write errors are ignored.
void printJob(command::Command& cmd, const ai::v1::Job& job, Clock::time_point now);
void printEndpoint(command::Command& cmd, const ai::v1::Endpoint& endpoint, Clock::time_point now);

// The program name for suggested commands: the base name of the path the
// program was started with, "tarvix" when there is none.
std::string commandName();
// The first command-line argument exactly as given (a name or a path).
std::string invocationName();

// The "Useful Commands" list for a "job", "endpoint" or "workbay" (any other
// word gets the endpoint lines), rendered for the terminal and written with
// a line break. The details line only with details.
void printUsefulCommands(io::Writer& w, std::string_view kind, std::string_view id, std::string_view parentID,
                         bool details);
// The Markdown source of that list, with the given program name.
std::string usefulCommandsMarkdown(std::string_view program, std::string_view kind, std::string_view id,
                                   std::string_view parentID, bool details);
// The document rendered for a terminal of the given width (nothing: not a
// terminal); styled with escape sequences only when styled. The source
// unchanged when it does not render.
std::string renderMarkdownInTerminal(std::string_view markdown, std::optional<int> terminalColumns, bool styled);

}  // namespace tarvix::ai
