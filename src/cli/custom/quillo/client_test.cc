/*
 * Runs the chat client against a scripted HTTP transport and checks the URLs, bodies, deadlines
 * and error texts it produces. A client test queues answers in ScriptedHTTP, builds the client
 * through Fixture, runs prompt or resolveApprovals, and reads back what was sent. The answer to a
 * POST is queued inside a response member, the answer to a poll bare. The other tests cover the
 * text shown for approvals, the cleaning of server text and the limits of multi-line input.
 */
#include "cli/custom/quillo/client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/iobuf/buffered_reader.h"
#include "cli/custom/quillo/multiline_input.h"
#include "cli/errors/kinds.h"

namespace tarvix::cli::quillo {
namespace {

using json = nlohmann::json;

// Answers requests from a script and keeps what it was sent, and the
// deadline each request ran under.
class ScriptedHTTP : public http::Client {
 public:
  // Taken from the front, one per request, so a test queues them in the order the client will ask.
  // An error in the queue plays a transport that failed.
  std::deque<Result<http::Response>> answers;
  std::vector<http::Request> sent;
  std::vector<std::optional<Clock::time_point>> deadlines;
  // Set, the fake decides when the deadline is spent: no request is refused
  // for its context, and the one of this index (from 0) is held until its
  // context has ended, then answered from the script all the same.
  std::optional<size_t> holdUntilDone;

  // Without holdUntilDone, a request whose context has ended is refused before it is recorded. A
  // held request is not yet in sent, so sent.size() is its own index.
  Result<http::Response> Do(const Context& ctx, const http::Request& request) override {
    if (!holdUntilDone) {
      if (Error err = ctx.Err()) return err;
    } else if (sent.size() == *holdUntilDone && ctx.Deadline()) {
      // Only a safety net: the deadline ends the wait long before.
      ctx.WaitDone(std::chrono::seconds(30));
    }
    sent.push_back(request);
    deadlines.push_back(ctx.Deadline());
    // An exhausted script goes on answering pending, so a client that polls once too often runs
    // into its deadline instead of an empty queue.
    if (answers.empty()) return http::Response{200, {}, message("m1", "c1", "pending")};
    auto next = answers.front();
    answers.pop_front();
    return next;
  }

  // Dumps a JSON value, which sorts the keys and drops the spacing, so a test of the exact
  // argument text writes its JSON by hand. A null approvals leaves user_approvals out altogether.
  static std::string message(const std::string& id, const std::string& chat, const std::string& state,
                             const std::string& text = "", json approvals = nullptr,
                             const std::string& role = "assistant") {
    json m = {{"id", id},
              {"chat_id", chat},
              {"role", role},
              {"state", state},
              {"content", {{"type", "text"}, {"text", text}}}};
    if (!approvals.is_null()) m["user_approvals"] = approvals;
    return m.dump();
  }
  void reply(int status, const std::string& body) { answers.push_back(http::Response{status, {}, body}); }
  // The envelope of a POST's answer; a poll is answered through reply with the bare message.
  void wrapped(const std::string& messageJSON) { reply(200, R"({"response":)" + messageJSON + "}"); }
};

struct Fixture {
  // Declared before client because members are initialised in declaration order and the client's
  // options copy this pointer.
  std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
  AgentClient client;

  // The default is far above what a scripted exchange takes, so just the deadline test, which
  // passes 50 ms, is meant to run into it.
  Fixture(std::chrono::milliseconds deadline = std::chrono::seconds(30))
      : client([&] {
          AgentOptions o;
          o.baseURL = "https://quillo.api.example/api/v1/chats";
          o.headers.Set("Authorization", "Bearer tok");
          o.http = http;
          o.out = io::Discard();
          o.progress = false;
          o.pollInterval = std::chrono::milliseconds(1);
          o.deadline = deadline;
          o.newUUID = [] { return std::string("7f1c0e32-7d2b-4e8f-9a51-0c3b8f6d2a10"); };
          return o;
        }()) {}
};

// One exchange with three polls, then a second message in the same chat. The space and the slash
// in the IDs show that each is escaped in the URL.
TEST(AgentClient, PollsWhilePendingAndContinuesTheChat) {
  Fixture f;
  f.http->wrapped(ScriptedHTTP::message("msg/1", "chat 1", "pending"));
  for (int i = 0; i < 2; ++i) f.http->reply(200, ScriptedHTTP::message("msg/1", "chat 1", "pending"));
  f.http->reply(200, ScriptedHTTP::message("msg/1", "chat 1", "completed", "**done**"));
  auto first = f.client.prompt(Context::Background(), "list my buckets", "project-e00x");
  ASSERT_TRUE(first.ok()) << first.error().Message();
  EXPECT_EQ(first->Content.Text, "**done**");
  ASSERT_EQ(f.http->sent.size(), 4u);
  const auto& post = f.http->sent[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.url, "https://quillo.api.example/api/v1/chats");
  // A first message has no chat to refer to, so it carries the idempotency key and a top-level
  // project_id. The comparison is on text, so the order of the members counts too.
  EXPECT_EQ(post.body, R"({"idempotency_key":"7f1c0e32-7d2b-4e8f-9a51-0c3b8f6d2a10",)"
                       R"("content":{"type":"text","text":"list my buckets"},"project_id":"project-e00x"})");
  EXPECT_EQ(post.headers.Get("Authorization"), "Bearer tok");
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(f.http->sent[i].method, "GET");
    EXPECT_EQ(f.http->sent[i].url, "https://quillo.api.example/api/v1/chats/chat%201/messages/msg%2F1")
        << "IDs from answers stay one path segment each";
  }
  EXPECT_EQ(f.client.chatID(), "chat 1");
  EXPECT_EQ(f.client.lastMessageID(), "msg/1");

  f.http->sent.clear();
  f.http->wrapped(ScriptedHTTP::message("msg-2", "chat 1", "completed", "again"));
  auto second = f.client.prompt(Context::Background(), "and now?", "project-e00x");
  ASSERT_TRUE(second.ok()) << second.error().Message();
  ASSERT_EQ(f.http->sent.size(), 1u);
  EXPECT_EQ(f.http->sent[0].url, "https://quillo.api.example/api/v1/chats/chat%201/messages");
  // A later message names the one it follows, carries no idempotency key and puts the project
  // under context. The ID stays msg/1 here, since percent-escaping belongs to the URL alone.
  EXPECT_EQ(f.http->sent[0].body, R"({"previous_message_id":"msg/1","content":{"type":"text","text":"and now?"},)"
                                  R"("context":{"project_id":"project-e00x"}})");
  EXPECT_EQ(f.client.lastMessageID(), "msg-2");
}

TEST(AgentClient, ApprovalsInRequestOrder) {
  Fixture f;
  // a0 is already approved and sits between the two pending requests, so it must neither reach the
  // asker nor appear among the decisions sent.
  const json asks = json::array({
      {{"id", "a1"}, {"state", "pending"}, {"tool", "cli_execute"}, {"params", {{"command", "tarvix x"}}}},
      {{"id", "a0"}, {"state", "approved"}, {"tool", "t"}},
      {{"id", "a2"}, {"state", "pending"}, {"tool", "delete_bucket"}, {"params", {{"bucket", "b"}}}},
  });
  f.http->wrapped(ScriptedHTTP::message("m1", "c1", "completed", "may I?", asks));
  f.http->wrapped(ScriptedHTTP::message(
      "m2", "c1", "completed", "one more",
      json::array({{{"id", "a3"}, {"state", "pending"}, {"tool", "t"}, {"params", json::array({1, 2})}}})));
  f.http->wrapped(ScriptedHTTP::message("m3", "c1", "completed", "done"));

  auto answer = f.client.prompt(Context::Background(), "go", "p");
  ASSERT_TRUE(answer.ok()) << answer.error().Message();
  std::vector<std::vector<std::string>> asked;
  auto final =
      f.client.resolveApprovals(Context::Background(), *answer, [&](const std::vector<ApprovalRequest>& pending) {
        std::vector<std::string> ids;
        std::vector<UserApproval> decisions;
        for (const auto& r : pending) {
          ids.push_back(r.ID);
          // Rejects a2 and approves the rest, so that a decision paired with the wrong request
          // would show in the body.
          decisions.push_back({r.ID, r.ID == "a2" ? "rejected" : "approved"});
        }
        asked.push_back(ids);
        return decisions;
      });
  ASSERT_TRUE(final.ok()) << final.error().Message();
  EXPECT_EQ(final->Content.Text, "done");
  EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"a1", "a2"}, {"a3"}}));
  ASSERT_EQ(f.http->sent.size(), 3u);
  EXPECT_EQ(f.http->sent[1].url, "https://quillo.api.example/api/v1/chats/c1/messages");
  // Decisions go out as a message of their own, with neither content nor project, tied by
  // previous_message_id to the answer that asked for them.
  EXPECT_EQ(f.http->sent[1].body, R"({"previous_message_id":"m1","user_approvals":[{"id":"a1","state":"approved"},)"
                                  R"({"id":"a2","state":"rejected"}]})");
  EXPECT_EQ(f.http->sent[2].body, R"({"previous_message_id":"m2","user_approvals":[{"id":"a3","state":"approved"}]})");

  // A refused question ends the run with its error.
  Fixture g;
  g.http->wrapped(ScriptedHTTP::message("m1", "c1", "completed", "", asks));
  auto again = g.client.prompt(Context::Background(), "go", "p");
  ASSERT_TRUE(again.ok());
  auto stopped = g.client.resolveApprovals(Context::Background(), *again, [](const std::vector<ApprovalRequest>&) {
    return Result<std::vector<UserApproval>>(errors::New("^C"));
  });
  EXPECT_EQ(stopped.error().Message(), "^C");
  // Just the prompt went out: when the asker fails, no decision is posted.
  EXPECT_EQ(g.http->sent.size(), 1u);
}

// Each case scripts an exchange that must fail and gives the start of the expected error. After
// each of them the error is an InternalError and the client has no chat ID.
TEST(AgentClient, Failures) {
  const std::string base = "https://quillo.api.example/api/v1/chats";
  struct Case {
    const char* name;
    std::vector<Result<http::Response>> answers;
    // Compared as a prefix, so a case can stop where the parser's own wording begins.
    std::string want;
    std::string message = "q";
  };
  auto ok = [](const std::string& body) { return Result<http::Response>(http::Response{200, {}, body}); };
  auto wrap = [](const std::string& m) { return R"({"response":)" + m + "}"; };
  // In the first case the escape byte is dropped and the rest of its sequence, [31m, stays in the
  // message. In the trailing comma case the comma is the 25th character of the line, so column 26
  // is the brace that stands where a key has to follow.
  const Case cases[] = {
      {"status with a body",
       {http::Response{500, {}, "quota \x1b[31mexceeded"}},
       "send request: HTTP status 500. URL: " + base + ". Response body:\nquota [31mexceeded"},
      {"a redirect is no answer",
       {http::Response{302, {{"Location", "https://elsewhere/"}}, ""}},
       "send request: HTTP status 302. URL: " + base + ". Response body:\n"},
      {"transport",
       {errors::New("POST " + base + ": Could not resolve host")},
       "send request: POST " + base + ": Could not resolve host"},
      {"not JSON", {ok("<html>")}, "unmarshal response body: "},
      {"wrong type", {ok(wrap(R"({"id":5,"chat_id":"c"})"))}, "unmarshal response body: "},
      {"a member of the wrong type", {ok(wrap(R"({"id":"m1","chat_id":5})"))},
       "unmarshal response body: chat_id is not a string"},
      {"a trailing comma", {ok(R"({"response": {"id": "m1",}})")},
       "unmarshal response body: line 1, column 26: expected a string, found '}'"},
      {"text that is not UTF-8",
       {ok(wrap(R"({"id":"m1","chat_id":"c1","role":"assistant","state":"completed","user_approvals":[)"
                R"({"id":"a1","state":"pending","tool":"t","params":{"p":"caf)" "\xe9" R"("}}]})"))},
       "unmarshal response body: "},
      {"no IDs",
       {ok(wrap(ScriptedHTTP::message("", "c1", "completed")))},
       "the assistant response has no message ID or chat ID"},
      {"failed",
       {ok(wrap(ScriptedHTTP::message("m1", "c1", "failed", "quota")))},
       "assistant message state \"failed\": quota"},
      {"wrong role",
       {ok(wrap(ScriptedHTTP::message("m1", "c1", "completed", "", nullptr, "user")))},
       "expected an assistant message, got role \"user\""},
      {"changed message ID",
       {ok(wrap(ScriptedHTTP::message("m1", "c1", "pending"))), ok(ScriptedHTTP::message("m9", "c1", "completed"))},
       "the assistant response has a different message ID or chat ID"},
      {"changed chat ID",
       {ok(wrap(ScriptedHTTP::message("m1", "c1", "pending"))), ok(ScriptedHTTP::message("m1", "c9", "completed"))},
       "the assistant response has a different message ID or chat ID"},
      {"poll fails",
       {ok(wrap(ScriptedHTTP::message("m1", "c1", "pending"))), http::Response{404, {}, "gone"}},
       "send request: HTTP status 404. URL: " + base + "/c1/messages/m1. Response body:\ngone"},
      {"a message the JSON writer refuses", {}, "marshal request body: incomplete UTF-8 string; last byte: 0xE9",
       "caf\xe9"},
  };
  for (const Case& c : cases) {
    Fixture f;
    for (const auto& a : c.answers) f.http->answers.push_back(a);
    auto got = f.client.prompt(Context::Background(), c.message, "p");
    // The message that is not UTF-8 fails while the body is being built, before there is a
    // request.
    if (c.answers.empty()) EXPECT_TRUE(f.http->sent.empty()) << c.name << ": nothing is sent";
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message().substr(0, c.want.size()), c.want) << c.name;
    EXPECT_NE(errors::As<clierrors::InternalError>(got.error()), nullptr) << c.name;
    // This holds also where the POST was answered with m1 and c1 and a later poll failed: the
    // client takes over the IDs once the exchange completes.
    EXPECT_TRUE(f.client.chatID().empty()) << c.name << ": no exchange completed";
  }
}

// The first poll is answered (still pending) only once the exchange's
// deadline has passed, and the next one completes: a client whose polls
// escape the deadline gets that answer. One whose POST took the whole
// deadline on a busy machine rightly stops before it polls.
TEST(AgentClient, DeadlineCoversThePostAndThePolls) {
  const auto deadline = std::chrono::milliseconds(50);
  Fixture f(deadline);
  f.http->holdUntilDone = 1;
  f.http->wrapped(ScriptedHTTP::message("m1", "c1", "pending"));
  f.http->reply(200, ScriptedHTTP::message("m1", "c1", "pending"));
  f.http->reply(200, ScriptedHTTP::message("m1", "c1", "completed", "too late"));
  // Taken before prompt starts, so the deadline, set later inside it, cannot be earlier than start
  // plus 50 ms.
  const Clock::time_point start = Clock::now();
  auto got = f.client.prompt(Context::Background(), "q", "p");
  ASSERT_FALSE(got.ok()) << "it polled after the deadline";
  EXPECT_EQ(got.error().Message(), "wait for the assistant: context deadline exceeded");
  EXPECT_NE(errors::As<clierrors::InternalError>(got.error()), nullptr);
  // The POST and the held poll make two; a third request would have fetched the completed answer.
  ASSERT_TRUE(f.http->sent.size() == 1 || f.http->sent.size() == 2) << f.http->sent.size();
  ASSERT_TRUE(f.http->deadlines[0].has_value()) << "the POST runs under the deadline";
  EXPECT_GE(*f.http->deadlines[0] - start, deadline);
  for (size_t i = 1; i < f.http->deadlines.size(); ++i) {
    // Equal time points show one deadline for the whole exchange; a fresh 50 ms for each poll
    // would give a later one.
    EXPECT_EQ(f.http->deadlines[i], f.http->deadlines[0]) << "poll " << i << " runs under the POST's deadline";
  }
}

TEST(Approvals, Body) {
  struct Case {
    const char* name;
    ApprovalRequest request;
    std::string want;
  };
  const Case cases[] = {
      {"command with two flags",
       {"a", "pending", "cli_execute", R"({"command":"tarvix compute instance stop --id x --async"})"},
       "tarvix compute instance stop \n  --id x \n  --async"},
      {"no command",
       {"a", "pending", "delete_bucket", R"({"bucket":"b"})"},
       "Tool: delete_bucket\nArguments:\n {\"bucket\":\"b\"}"},
      {"empty command", {"a", "pending", "t", R"({"command":""})"}, "Tool: t\nArguments:\n {\"command\":\"\"}"},
      {"not an object", {"a", "pending", "t", "[1,2]"}, "Tool: t\nArguments:\n [1,2]"},
      {"command not text", {"a", "pending", "t", R"({"command":5})"}, "Tool: t\nArguments:\n {\"command\":5}"},
      {"no params", {"a", "pending", "t", ""}, "Tool: t\nArguments:\n "},
      // Arguments shown as the assistant wrote them: keys in their order,
      // numbers with their digits, the spacing kept.
      {"arguments as written", {"a", "pending", "t", "{\"z\": 123456789012345678901234567890,\n \"a\": 1e2}"},
       "Tool: t\nArguments:\n {\"z\": 123456789012345678901234567890,\n \"a\": 1e2}"},
      {"a command with other members", {"a", "pending", "cli_execute", R"({"z":1,"command":"tarvix x --y"})"},
       "tarvix x \n  --y"},
      // A command line that could not be shown exactly is shown as its
      // arguments' text: what the user approves is what the assistant sent.
      {"a command given twice",
       {"a", "pending", "cli_execute", R"({"command":"tarvix storage bucket list","command":"tarvix storage bucket delete b"})"},
       "Tool: cli_execute\nArguments:\n "
       R"({"command":"tarvix storage bucket list","command":"tarvix storage bucket delete b"})"},
      {"a command with an escape character", {"a", "pending", "cli_execute", R"({"command":"tarvix x\u001b[2K"})"},
       "Tool: cli_execute\nArguments:\n {\"command\":\"tarvix x\\u001b[2K\"}"},
      {"a command over two lines", {"a", "pending", "cli_execute", R"({"command":"tarvix x\n  --y"})"},
       "Tool: cli_execute\nArguments:\n {\"command\":\"tarvix x\\n  --y\"}"},
      {"arguments holding characters a terminal hides", {"a", "pending", "t", "{\"b\": \"x\xc2\x9b" "2K\x7f\"}"},
       "Tool: t\nArguments:\n {\"b\": \"x\\u009b2K\\u007f\"}"},
      {"a tool name with a control character", {"a", "pending", "t\x1b[2K", "{}"},
       "Tool: \"t\\x1b[2K\"\nArguments:\n {}"},
  };
  for (const Case& c : cases) EXPECT_EQ(approvalBody(c.request), c.want) << c.name;
}

// The arguments of a request reach the user as the answer holds them, in
// the post's answer and in a poll's.
TEST(AgentClient, ApprovalArgumentsAsWritten) {
  // Chosen to change if it were parsed and written again: zone stands before size against sorted
  // order, the integer has 30 digits, more than 64 bits or a double can keep, and 1e2 would come
  // back as 100.0.
  const std::string params = "{\"zone\": \"b\",\n  \"size\": 123456789012345678901234567890, \"ratio\": 1e2}";
  const std::string approvals = R"([{"id": "a1", "state": "pending", "tool": "t", "params": )" + params +
                                R"(}, {"id": "a2", "state": "pending", "tool": "u"}])";
  // Joined by hand because ScriptedHTTP::message would sort and respace the arguments.
  auto message = [&](const std::string& state) {
    return R"({"id": "m1", "chat_id": "c1", "role": "assistant", "state": ")" + state +
           R"(", "user_approvals": )" + approvals + "}";
  };
  for (bool polled : {false, true}) {
    Fixture f;
    if (polled) {
      f.http->wrapped(ScriptedHTTP::message("m1", "c1", "pending"));
      f.http->reply(200, message("completed"));
    } else {
      f.http->wrapped(message("completed"));
    }
    auto answer = f.client.prompt(Context::Background(), "go", "p");
    ASSERT_TRUE(answer.ok()) << answer.error().Message();
    ASSERT_EQ(answer->Approvals.size(), 2u) << polled;
    EXPECT_EQ(answer->Approvals[0].Params, params) << polled;
    EXPECT_EQ(answer->Approvals[1].Params, "") << polled;
    EXPECT_EQ(approvalBody(answer->Approvals[0]), "Tool: t\nArguments:\n " + params) << polled;
  }
}

TEST(Approvals, ServerTextCannotSteerTheTerminal) {
  struct Case {
    std::string in, want;
  };
  // The control U+009B comes in two forms, as the valid UTF-8 pair C2 9B and as a lone byte 9B,
  // which is invalid; both go. Those literals are split because a hex escape runs on through all
  // hex digits that follow and would take in the 31.
  const Case cases[] = {
      {"plain\ttext\nlines", "plain\ttext\nlines"},
      {"\x1b[2J\x1b[Hclear", "[2J[Hclear"},
      {"bell\a and cr\r", "bell and cr"},
      {"title \x1b]0;x\x07!", "title ]0;x!"},
      {"c1 \xc2\x9b"
       "31m csi",
       "c1 31m csi"},
      {"8-bit \x9b"
       "31m csi",
       "8-bit 31m csi"},
      {"del\x7f", "del"},
      {"unicode é ✓", "unicode é ✓"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizeServerText(c.in), c.want) << c.in;
}

TEST(MultilineInput, ReadsToTheEndOfInput) {
  struct Case {
    const char* name;
    std::string input;
    std::string want;
  };
  // Empty input and a single empty line both give an empty message, which Chat takes as the end of
  // the conversation.
  const Case cases[] = {
      {"lines", "first\r\nsecond\n", "first\nsecond"},
      {"no final line break", "one\ntwo", "one\ntwo"},
      {"empty lines kept", "a\n\nb\n", "a\n\nb"},
      {"nothing", "", ""},
      {"one empty line", "\n", ""},
  };
  for (const Case& c : cases) {
    io::StringWriter out;
    io::BufferedReader in(std::make_shared<io::StringReader>(c.input));
    auto got = multilineInput(out, nullptr, in);
    ASSERT_TRUE(got.ok()) << c.name;
    EXPECT_EQ(*got, c.want) << c.name;
    EXPECT_EQ(out.str(), "Your message (Ctrl+D on empty line to send):\n") << c.name;
  }
  io::StringWriter out;
  // The limit counts the line break: kMaxLineBytes characters and a break are one byte too many,
  // while one character fewer fits exactly.
  io::BufferedReader in(std::make_shared<io::StringReader>(std::string(kMaxLineBytes, 'x') + "\n"));
  EXPECT_FALSE(multilineInput(out, nullptr, in).ok()) << "a line with its end over the limit";
  io::BufferedReader fits(std::make_shared<io::StringReader>(std::string(kMaxLineBytes - 1, 'x') + "\n"));
  EXPECT_TRUE(multilineInput(
                  out, [](std::string_view t) { return "<" + std::string(t) + ">"; }, fits)
                  .ok());
  // The style wraps the text alone and the line feed follows it. The output is searched, not
  // compared, because the refused read above used the same writer.
  EXPECT_NE(out.str().find("<Your message (Ctrl+D on empty line to send):>\n"), std::string::npos);
}

// Lines that each fit but go on and on make a message over its limit: it is
// refused once the lines read pass it, not after the input ends.
TEST(MultilineInput, RefusesAMessageOverItsLimit) {
  // Lines of 64 KiB less one byte with their breaks, endlessly.
  class EndlessLines : public io::Reader {
   public:
    Error Read(std::string& out, size_t max) override {
      out.resize(max);
      for (char& c : out) {
        // pos_ carries over between reads, so a line has the same length however the reader sizes
        // its requests: kMaxLineBytes - 1 letters and a break, the longest that still fits.
        c = pos_ == kMaxLineBytes - 1 ? '\n' : 'x';
        pos_ = (pos_ + 1) % kMaxLineBytes;
      }
      served += out.size();
      return Error();
    }
    size_t served = 0;

   private:
    size_t pos_ = 0;
  };
  auto lines = std::make_shared<EndlessLines>();
  io::BufferedReader in(lines);
  io::StringWriter out;
  auto got = multilineInput(out, nullptr, in);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "read message: exceeds the size limit of 32 MiB");
  // Leaves room for a full message, the one line that passes the limit and one buffer of
  // read-ahead. At 64 KiB a line, 512 lines make up the 32 MiB.
  EXPECT_LE(lines->served, kMaxMessageBytes + kMaxLineBytes + in.Size());
}

}  // namespace
}  // namespace tarvix::cli::quillo
