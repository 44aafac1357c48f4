/*
 * Runs the assistant from the command line, either for one question or as a chat that goes on
 * until an empty message. The arguments are joined into a prompt for Prompt or Chat; both open a
 * session with the token and the project, print the disclaimer and pass messages through exchange,
 * which also settles approval requests. Answers are cleaned and rendered before they are shown.
 * Prompt returns its answer for the caller to print, while Chat prints each answer itself and
 * returns empty text.
 */
#include "cli/custom/quillo/cmd.h"

#include <unistd.h>

#include <fmt/format.h>

#include "base/http/curl_client.h"
#include "base/iobuf/buffered_reader.h"
#include "base/markdown/terminal.h"
#include "base/random/random.h"
#include "base/term/terminal.h"
#include "cli/core/deps.h"
#include "cli/custom/quillo/client.h"
#include "cli/custom/quillo/multiline_input.h"
#include "cli/errors/kinds.h"
#include "cli/flags/annotations.h"
#include "cli/globalflags/globalflags.h"
#include "cli/http/round_tripper.h"
#include "cli/interactive/prompt/select.h"
#include "cli/logs/logfile.h"
#include "cli/output/printer/printer.h"
#include "cli/useragent/useragent.h"
#include "sdk/config/reader/reader.h"
#include "sdk/constants/constants.h"

namespace tarvix::cli::quillo {
namespace {

using command::Args;
using command::Command;

constexpr int kDefaultWidth = 140;
// The transport's timeout. The exchange has its own limit, AgentOptions::deadline, left at its
// default of the same 300 seconds, so raising this one alone makes no exchange longer.
constexpr std::chrono::seconds kExchangeLimit{300};

// A 256-colour foreground style, when standard output shows colour.
TextStyle colour(int code) {
  // Looks at standard output itself, not at the command's writer. A null style means plain text,
  // which styled relies on.
  const bool enabled = term::ColorDefault(STDOUT_FILENO, *env::ProcessEnv()) && !term::NoColorSet();
  if (!enabled) return nullptr;
  return [code](std::string_view text) { return fmt::format("\x1b[38;5;{}m{}\x1b[0m", code, text); };
}

std::string styled(const TextStyle& style, std::string_view text) { return style ? style(text) : std::string(text); }

// Renders Markdown to the width of the terminal (140 columns elsewhere);
// the text as it stands when it does not render.
std::string renderMarkdown(const std::string& source) {
  int width = kDefaultWidth;
  if (term::IsTerminal(STDOUT_FILENO)) {
    auto size = term::GetSize(STDOUT_FILENO);
    if (size.ok() && size->cols >= 1) width = size->cols;
  }
  markdown::TerminalOptions options;
  options.wordWrap = width;
  auto rendered = markdown::RenderForTerminal(source, options);
  return rendered.ok() ? *rendered : source;
}

std::string renderDisclaimer() {
  return renderMarkdown(std::string("*You are interacting with an AI assistant. AI can make mistakes.*\n\n"
                                    "[Our AI features and data processing policy](") +
                        TARVIX_AI_POLICY_URL + ").");
}

// The answer's text, cleaned of what could steer the terminal, rendered.
std::string renderMarkdownResponse(const ChatMessage& message) {
  // Cleaned before rendering, not after: the cleaning drops escape bytes, and so would also strip
  // the styles a renderer puts in.
  return renderMarkdown(sanitizeServerText(message.Content.Text));
}

// The user's decision about each pending request, asked in order.
Result<std::vector<UserApproval>> processApprovals(Command& cmd, io::Writer& out,
                                                   const std::vector<ApprovalRequest>& pending) {
  const TextStyle heading = colour(29);
  std::vector<UserApproval> decisions;
  for (const ApprovalRequest& request : pending) {
    // Cleans the body alone, since the heading may hold our own colour sequences, which the
    // cleaning would break.
    const std::string text = fmt::format("\n{}\n{}\n", styled(heading, "\nAssistant asks for approval to execute:"),
                                         sanitizeServerText(approvalBody(request)));
    TARVIX_RETURN_IF_ERROR(output::WriterPrintlnStyled(out, text));
    interactive::Streams streams{cmd.InOrStdin(), cmd.OutOrStdout(), ColorEnabled()};
    auto action = interactive::SelectItem(streams, "Do you approve this request?", {"Approve", "Reject"});
    // The decisions gathered so far are dropped with the error, so a half-answered set is not
    // sent: resolveApprovals stops with the asker's error.
    if (!action.ok()) return action.error();
    if (*action != 0 && *action != 1) {
      return clierrors::NewInternalError(errors::New(fmt::format("invalid action index: {}", *action)));
    }
    // The index follows the order of the labels above; swapping the labels without changing this
    // line would turn a rejection into an approval.
    decisions.push_back({request.ID, *action == 0 ? "approved" : "rejected"});
  }
  return decisions;
}

// What both modes set up before the first message: the client with the
// run's token, and the project.
struct Session {
  // Keeps the chat ID and the last message's ID between exchanges, so a chat has to go through one
  // Session from start to end.
  std::unique_ptr<AgentClient> client;
  std::string projectID;
};

Result<Session> startSession(Command& cmd, const log::Logger& logger, std::shared_ptr<io::Writer> out,
                             const std::string& projectFlag) {
  const Context& ctx = cmd.GetContext();
  auto deps = GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  AgentOptions o;
  o.baseURL = getAgentURL(**deps);
  auto token = (*deps)->BearerToken(ctx);
  if (!token.ok()) return token.error();
  o.headers.Set("Authorization", "Bearer " + token->Token);
  o.headers.Set("Content-Type", "application/json");
  auto [userAgent, uaErr] = UserAgent();
  // Not fatal: the header is still set from what UserAgent returned.
  if (uaErr) logger.Debug("build user agent", log::Err(uaErr));
  o.headers.Set("User-Agent", userAgent);

  Session s;
  s.projectID = projectFlag;
  // The flag wins over the profile's project; with neither, the command stops before a client
  // exists.
  if (s.projectID.empty() && (*deps)->SDKConfig) s.projectID = (*deps)->SDKConfig->ParentID();
  if (s.projectID.empty()) {
    return clierrors::NewInvalidArgumentError(errors::New("either --parent-id flag or profile.parent_id is required"));
  }

  http::CurlClientOptions transport;
  transport.timeout = kExchangeLimit;
  // The token goes to the assistant alone: a redirect is an error.
  transport.follow_redirects = false;
  // Passes the address of the caller's logger, which outlives the client: the session ends inside
  // Prompt or Chat, while runE holds the logger.
  o.http = clihttp::NewRoundTripper(http::NewCurlClient(transport), &logger);
  o.logger = logger;
  o.out = std::move(out);
  o.progress = !GlobalFlags().NoProgress;
  o.newUUID = [] { return random::NewUUIDv4(); };
  s.client = std::make_unique<AgentClient>(std::move(o));
  return s;
}

// The answer to a message may carry approval requests. resolveApprovals then asks about them and
// posts the decisions until an answer has none pending, and that answer is returned.
Result<ChatMessage> exchange(Command& cmd, const log::Logger& logger, io::Writer& out, Session& s,
                             const std::string& message) {
  logger.Debug("Prompting agent", log::String("projectId", s.projectID), log::String("prompt", message));
  auto answer = s.client->prompt(cmd.GetContext(), message, s.projectID);
  if (!answer.ok()) return answer.error();
  return s.client->resolveApprovals(cmd.GetContext(), *answer, [&cmd, &out](const std::vector<ApprovalRequest>& p) {
    return processApprovals(cmd, out, p);
  });
}

}  // namespace

std::string getAgentURL(const Deps& deps) {
  const std::string endpoint =
      deps.SDKConfig ? clihttp::Endpoint(*deps.SDKConfig) : std::string(constants::DefaultAPIEndpoint());
  // The host label goes in front of the endpoint as a subdomain. The client appends the chat and
  // message segments to this URL, so it ends without a slash.
  return std::string("https://") + TARVIX_ASSISTANT_HOST_LABEL + "." + endpoint + "/api/v1/chats";
}

Result<std::string> Prompt(Command& cmd, const log::Logger& logger, std::shared_ptr<io::Writer> out,
                           const std::string& prompt, const std::string& projectID) {
  // Checked before the session starts, so an empty prompt does not ask for a token.
  if (prompt.empty()) return clierrors::NewInvalidArgumentError(errors::New("prompt cannot be empty"));
  auto session = startSession(cmd, logger, out, projectID);
  if (!session.ok()) return session.error();
  TARVIX_RETURN_IF_ERROR(output::WriterPrintlnStyled(*out, renderDisclaimer()));
  auto answer = exchange(cmd, logger, *out, *session, prompt);
  if (!answer.ok()) return answer.error();
  return renderMarkdownResponse(*answer);
}

Result<std::string> Chat(Command& cmd, const log::Logger& logger, std::shared_ptr<io::Writer> out,
                         const std::string& prompt, const std::string& projectID) {
  auto session = startSession(cmd, logger, out, projectID);
  if (!session.ok()) return session.error();
  const TextStyle input = colour(31);
  const TextStyle heading = colour(29);
  auto in = io::Buffered(cmd.InOrStdin());
  // A message goes out as text: one that is not UTF-8 is not sent. Typed at
  // a terminal, the chat says so and asks for it again; read from a pipe or
  // a file, where nobody can type it again, it ends the chat as bad input.
  const bool typing = term::IsTerminal(in->Fd());
  // Empty text from here is no error but the end of the chat. The loop repeats just for a refused
  // message typed at a terminal.
  auto read = [&]() -> Result<std::string> {
    for (;;) {
      auto typed = multilineInput(*out, input, *in);
      if (!typed.ok()) return clierrors::NewInternalError(typed.error());
      Error refused = messageNotUTF8(*typed);
      if (!refused) return *typed;
      if (!typing) return clierrors::NewBadInputError(refused);
      TARVIX_RETURN_IF_ERROR(output::WriterPrintln(*out, "The message was not sent: " + refused.Message()));
    }
  };
  std::string message = prompt;
  if (message.empty()) {
    auto first = read();
    if (!first.ok()) return first.error();
    message = *first;
  }
  TARVIX_RETURN_IF_ERROR(output::WriterPrintlnStyled(*out, renderDisclaimer()));
  // A message is empty when the input has ended or holds just an empty line, so a piped chat stops
  // by itself after its last message.
  while (!message.empty()) {
    auto answer = exchange(cmd, logger, *out, *session, message);
    if (!answer.ok()) return answer.error();
    TARVIX_RETURN_IF_ERROR(output::WriterPrintlnStyled(*out, styled(heading, "\nAssistant response:")));
    TARVIX_RETURN_IF_ERROR(output::WriterPrintlnStyled(*out, renderMarkdownResponse(*answer)));
    auto next = read();
    if (!next.ok()) return next.error();
    message = *next;
  }
  return std::string();
}

command::CommandPtr NewQuilloCommand() {
  auto cmd = Command::New();
  cmd->use = "quillo [prompt]";
  cmd->shortDesc =
      "Quillo AI assistant: ask in natural language about documentation, pricing, your resources, and "
      "troubleshooting. Plan and deploy infrastructure only after approval.";
  cmd->longDesc =
      "Tarvix Quillo is an AI assistant that helps you navigate Tarvix documentation, explore and manage project "
      "resources.\n\n"
      "- **Service & feature guidance:** explains Tarvix services, their features, pricing and best-practice usage;\n"
      "- **Resource inspection:** lists or describes existing Tarvix resources (VMs, storage buckets, etc.) in your "
      "projects;\n"
      "- **State-changing operations:** executes actions like creating Tarvix resources, or starting and stopping "
      "VMs with explicit approval;\n"
      "- **Log analysis & diagnostics:** explores resource logs to identify issues, explain behavior, and provide "
      "operational insights.";
  cmd->example = "\n```\n$ {{ .CLIName }} quillo 'List all buckets'\n```\n";
  cmd->args = command::ArbitraryArgs();
  struct Flags {
    std::string parentID;
    bool chat = false;
  };
  // Shared by the two lambdas below, which outlive this function: the flags are bound to its
  // fields in one and read in the other.
  auto f = std::make_shared<Flags>();
  cmd->SetLazyInit([f](Command& self) {
    self.Flags().StringVar(&f->parentID, "parent-id", "", "",
                           "Project ID for the AI request. Should be passed explicitly if not set in the profile.");
    self.Flags().BoolVar(&f->chat, "chat", "", false, "Run in chat mode");
    // The check itself is in startSession, which accepts the profile's project in place of the
    // flag.
    flags::DocumentRequired(self.Flags(), {"parent-id"});
  });
  cmd->runE = [f](Command& self, const Args& args) -> Error {
    std::string prompt;
    // Words given without quotes are joined with single spaces, so List and all become "List all".
    // With no arguments the prompt stays empty, which Prompt refuses and Chat takes as a request
    // to read the first message.
    for (const auto& a : args) prompt += (prompt.empty() ? "" : " ") + a;
    // The approval prompts and chat messages read through one read-ahead.
    self.SetIn(io::Buffered(self.InOrStdin()));
    auto logger = CreateDefaultLogger();
    auto out = self.OutOrStdout();
    auto text = f->chat ? Chat(self, logger, out, prompt, f->parentID) : Prompt(self, logger, out, prompt, f->parentID);
    if (!text.ok()) return text.error();
    // The answer goes in as an argument, so braces in it are not read as format fields. In chat
    // mode the text is empty and this prints just a line break.
    output::Printf(self, "{}\n", *text);
    return Error();
  };
  return cmd;
}

}  // namespace tarvix::cli::quillo
