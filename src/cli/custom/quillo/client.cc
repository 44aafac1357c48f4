#include "cli/custom/quillo/client.h"

#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/http/status_text.h"
#include "base/http/url.h"
#include "base/jsontext/dump.h"
#include "base/jsontext/parse.h"
#include "base/text/quote.h"
#include "base/text/utf8.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/spinner/spinner.h"

namespace tarvix::cli::quillo {
namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// A member or a whole answer of the wrong JSON type.
[[noreturn]] void malformed(const std::string& what) { throw std::runtime_error(what); }

Error internal(const std::string& text) { return clierrors::NewInternalError(errors::New(text)); }
Error internal(const Error& cause, const std::string& prefix) {
  return clierrors::NewInternalError(errors::Wrap(cause, prefix));
}

// A member of an answer: missing or null reads as empty; any other type is
// a malformed answer.
std::string textOf(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return "";
  if (!it->is_string()) malformed(std::string(key) + " is not a string");
  return it->get<std::string>();
}

const json& objectOf(const json& object, const char* key) {
  static const json empty = json::object();
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return empty;
  if (!it->is_object()) malformed(std::string(key) + " is not an object");
  return *it;
}

// params: the text of each approval's arguments as the answer holds it.
ChatMessage decodeMessage(const json& j, const std::vector<std::optional<std::string>>& params) {
  if (!j.is_object()) malformed("the message is not an object");
  ChatMessage m;
  m.ID = textOf(j, "id");
  m.ChatID = textOf(j, "chat_id");
  m.Role = textOf(j, "role");
  m.State = textOf(j, "state");
  const json& content = objectOf(j, "content");
  m.Content = {textOf(content, "type"), textOf(content, "text")};
  if (auto it = j.find("user_approvals"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) malformed("user_approvals is not a list");
    for (size_t i = 0; i < it->size(); ++i) {
      const json& a = (*it)[i];
      if (!a.is_object()) malformed("an approval is not an object");
      ApprovalRequest r{textOf(a, "id"), textOf(a, "state"), textOf(a, "tool"), ""};
      if (i < params.size() && params[i]) r.Params = *params[i];
      m.Approvals.push_back(std::move(r));
    }
  }
  return m;
}

// The message of an answer body; wrapped: it stands under "response" (the
// answer to a post), else at the top (the answer to a poll).
Result<ChatMessage> decodeAnswer(const std::string& body, bool wrapped) {
  auto answer = jsontext::Parse(body);
  if (!answer.ok()) return internal(answer.error(), "unmarshal response body");
  // The user approves the arguments as the assistant wrote them: a value
  // read and written again can differ from it (the order of keys, the
  // digits of a number).
  const std::vector<std::string> list =
      wrapped ? std::vector<std::string>{"response", "user_approvals"} : std::vector<std::string>{"user_approvals"};
  auto params = jsontext::MemberTexts(body, list, "params");
  if (!params.ok()) return internal(params.error(), "unmarshal response body");
  try {
    if (!wrapped) return decodeMessage(*answer, *params);
    if (!answer->is_object()) malformed("the answer is not an object");
    return decodeMessage(objectOf(*answer, "response"), *params);
  } catch (const std::runtime_error& e) {
    return internal(errors::New(e.what()), "unmarshal response body");
  } catch (const json::exception&) {
    // Not reached: every member's type is checked before it is read. The
    // library's message would not be in the CLI's words.
    return internal(errors::New("the answer is not a chat message"), "unmarshal response body");
  }
}

// How many times a key stands among the members of a top-level object.
class topLevelKeys : public jsontext::Handler {
 public:
  explicit topLevelKeys(std::string_view key) : key_(key) {}
  int count = 0;

  Error BeginObject(const jsontext::Place&) override { return open(); }
  Error Key(const jsontext::Place&, std::string&& key) override {
    if (depth_ == 1 && key == key_) ++count;
    return nullptr;
  }
  Error EndObject(size_t) override { return close(); }
  Error BeginArray(const jsontext::Place&) override { return open(); }
  Error EndArray(size_t) override { return close(); }
  Error Scalar(const jsontext::Place&, size_t, jsontext::ScalarKind, std::string&&) override { return nullptr; }

 private:
  Error open() {
    ++depth_;
    return nullptr;
  }
  Error close() {
    --depth_;
    return nullptr;
  }
  std::string_view key_;
  int depth_ = 0;
};

bool isControl(char32_t r) { return (r < 0x20 && r != '\n' && r != '\t') || (r >= 0x7f && r <= 0x9f); }

// Whether the terminal shows every character of s as it is: no control
// character (a line break among them), nothing that is no UTF-8.
bool showsAsItIs(std::string_view s) {
  while (!s.empty()) {
    const text::DecodedRune r = text::DecodeRune(s);
    if ((r.rune == text::kRuneError && r.size <= 1) || r.rune < 0x20 || isControl(r.rune)) return false;
    s.remove_prefix(r.size);
  }
  return true;
}

// JSON text with the characters that a terminal would not show (DEL and the
// C1 controls, which JSON strings may hold as they are) written as their
// escapes: the same JSON value, every character of it seen.
std::string visibleJSON(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  while (!json.empty()) {
    const text::DecodedRune r = text::DecodeRune(json);
    if (r.rune >= 0x7f && r.rune <= 0x9f) {
      out += fmt::format("\\u{:04x}", static_cast<uint32_t>(r.rune));
    } else {
      out.append(json.substr(0, r.size));
    }
    json.remove_prefix(r.size == 0 ? 1 : r.size);
  }
  return out;
}

// The command line of a request's arguments, when it can be shown exactly:
// a text member "command", given once, that the terminal shows as it is.
std::optional<std::string> commandOf(const std::string& params) {
  auto doc = jsontext::Parse(params);
  if (!doc.ok() || !doc->is_object()) return std::nullopt;
  auto it = doc->find("command");
  if (it == doc->end() || !it->is_string()) return std::nullopt;
  std::string command = it->get<std::string>();
  if (command.empty() || !showsAsItIs(command)) return std::nullopt;
  // Of a key given twice a reader may take either: shown raw, both are seen.
  topLevelKeys keys("command");
  if (jsontext::Read(params, keys) || keys.count != 1) return std::nullopt;
  return command;
}

ordered content(const std::string& text) { return {{"type", "text"}, {"text", text}}; }

Result<std::string> marshalBody(const ordered& body) {
  auto text = jsontext::Dump(body);
  if (!text.ok()) return internal(text.error(), "marshal request body");
  return text;
}

}  // namespace

std::string sanitizeServerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const text::DecodedRune r = text::DecodeRune(text);
    // A byte that is no UTF-8 could be an 8-bit control to the terminal.
    const bool invalid = r.rune == text::kRuneError && r.size <= 1;
    if (!invalid && !isControl(r.rune)) out.append(text.substr(0, r.size));
    text.remove_prefix(r.size == 0 ? 1 : r.size);
  }
  return out;
}

std::string approvalBody(const ApprovalRequest& request) {
  if (const std::optional<std::string> command = commandOf(request.Params)) {
    std::string body;
    for (size_t start = 0;;) {
      const size_t at = command->find("--", start);
      body += command->substr(start, at == std::string::npos ? std::string::npos : at - start);
      if (at == std::string::npos) break;
      body += "\n  --";
      start = at + 2;
    }
    return body;
  }
  // Arguments that are no command line are shown as they came; a tool name
  // that the terminal would not show as it is, quoted.
  const std::string tool = showsAsItIs(request.Tool) ? request.Tool : text::Quote(request.Tool);
  return fmt::format("Tool: {}\nArguments:\n {}", tool, visibleJSON(request.Params));
}

std::string AgentClient::messagesURL() const { return o_.baseURL + "/" + http::PathEscape(chatID_) + "/messages"; }

Result<ChatMessage> AgentClient::prompt(const Context& ctx, const std::string& text, const std::string& projectID) {
  if (chatID_.empty()) {
    auto key = o_.newUUID();
    if (!key.ok()) return internal(key.error(), "make idempotency key");
    auto body = marshalBody({{"idempotency_key", *key}, {"content", content(text)}, {"project_id", projectID}});
    if (!body.ok()) return body.error();
    return send(ctx, o_.baseURL, *body);
  }
  auto body = marshalBody(
      {{"previous_message_id", lastMessageID_}, {"content", content(text)}, {"context", {{"project_id", projectID}}}});
  if (!body.ok()) return body.error();
  return send(ctx, messagesURL(), *body);
}

Result<ChatMessage> AgentClient::approve(const Context& ctx, const std::vector<UserApproval>& approvals) {
  ordered list = ordered::array();
  for (const UserApproval& a : approvals) list.push_back({{"id", a.ID}, {"state", a.State}});
  auto body = marshalBody({{"previous_message_id", lastMessageID_}, {"user_approvals", list}});
  if (!body.ok()) return body.error();
  return send(ctx, messagesURL(), *body);
}

Result<ChatMessage> AgentClient::resolveApprovals(const Context& ctx, ChatMessage message, const ApprovalAsker& ask) {
  for (;;) {
    std::vector<ApprovalRequest> pending;
    for (const auto& r : message.Approvals) {
      if (r.State == "pending") pending.push_back(r);
    }
    if (pending.empty()) return message;
    auto decisions = ask(pending);
    if (!decisions.ok()) return decisions.error();
    auto next = approve(ctx, *decisions);
    if (!next.ok()) return next.error();
    message = std::move(next).value();
  }
}

Result<ChatMessage> AgentClient::send(const Context& parent, const std::string& url, const std::string& body) {
  auto [ctx, cancel] = parent.WithTimeout(std::chrono::duration_cast<Clock::duration>(o_.deadline));
  interactive::SpinnerOptions spinner;
  spinner.writer = o_.out;
  spinner.suffix = " waiting for the assistant";
  spinner.progressEnabled = o_.progress;
  interactive::StopSpinner stop = interactive::StartSpinner(std::move(spinner));
  struct Ending {
    interactive::StopSpinner& stop;
    CancelFunc& cancel;
    ~Ending() {
      stop();
      cancel();
    }
  } ending{stop, cancel};

  auto posted = request(ctx, "POST", url, body);
  if (!posted.ok()) return posted.error();
  auto decoded = decodeAnswer(*posted, true);
  if (!decoded.ok()) return decoded.error();
  ChatMessage message = std::move(decoded).value();
  if (message.ID.empty() || message.ChatID.empty()) {
    return internal("the assistant response has no message ID or chat ID");
  }
  for (;;) {
    if (message.Role != "assistant") {
      return internal(fmt::format("expected an assistant message, got role {}", text::Quote(message.Role)));
    }
    if (message.State == "completed") {
      chatID_ = message.ChatID;
      lastMessageID_ = message.ID;
      return message;
    }
    if (message.State != "pending") {
      return internal(fmt::format("assistant message state {}: {}", text::Quote(message.State),
                                  sanitizeServerText(message.Content.Text)));
    }
    if (ctx.WaitDone(std::chrono::duration_cast<Clock::duration>(o_.pollInterval))) {
      return internal(ctx.Err(), "wait for the assistant");
    }
    const std::string pollURL =
        o_.baseURL + "/" + http::PathEscape(message.ChatID) + "/messages/" + http::PathEscape(message.ID);
    auto polled = request(ctx, "GET", pollURL, std::nullopt);
    if (!polled.ok()) return polled.error();
    auto next = decodeAnswer(*polled, false);
    if (!next.ok()) return next.error();
    if (next->ID != message.ID || next->ChatID != message.ChatID) {
      return internal("the assistant response has a different message ID or chat ID");
    }
    message = std::move(next).value();
  }
}

Result<std::string> AgentClient::request(const Context& ctx, const std::string& method, const std::string& url,
                                         const std::optional<std::string>& body) {
  o_.logger.Debug("Send an assistant request", log::String("method", method), log::String("url", url));
  http::Request req;
  req.method = method;
  req.url = url;
  req.headers = o_.headers;
  if (body) req.body = *body;
  auto resp = o_.http->Do(ctx, req);
  if (!resp.ok()) return internal(resp.error(), "send request");
  o_.logger.Debug("response status", log::String("status", http::StatusLine(resp->status)));
  if (resp->status < 200 || resp->status > 299) {
    const std::string message = fmt::format("send request: HTTP status {}. URL: {}", resp->status, url);
    errors::QuotedText text;
    text.Add(message + ". Response body:\n").Quote(sanitizeServerText(resp->body));
    return clierrors::NewInternalError(errors::New(std::move(text)));
  }
  return std::move(resp->body);
}

}  // namespace tarvix::cli::quillo
