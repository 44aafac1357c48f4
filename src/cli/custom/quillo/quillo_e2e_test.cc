// End-to-end tests of `quillo`: the real binary talks HTTPS to a loopback
// fake of the chat API, trusting its throw-away CA through SSL_CERT_FILE;
// the credential check goes to the fake cloud.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>

#include <nlohmann/json.hpp>

#include "cli/custom/quillo/assistant_fake.h"
#include "cli/custom/quillo/multiline_input.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/logfake/loopback_server.h"
#include "testing/process/cli_home.h"

namespace tarvix::cli::quillo {
namespace {

using json = nlohmann::json;
using testing::CLIHome;

// Looked up in the fake cloud's journal to count how often a run had its token checked.
const char* const kProfileGet = "/tarvix.iam.v1.ProfileService/Get";
// The debug log check in PromptPollsUntilCompleted searches for the middle part of this value, so
// the two must change together.
const char* const kToken = "tv1.assistant-token.SIG";

// A bare message object, the form a polling GET is answered with. The chat ID is fixed, and the
// request paths the tests expect contain it.
std::string message(const std::string& id, const std::string& state, const std::string& text = "",
                    const std::string& role = "assistant") {
  return json({{"id", id},
               {"chat_id", "chat-1"},
               {"role", role},
               {"state", state},
               {"content", {{"type", "text"}, {"text", text}}}})
      .dump();
}
// The form a POST is answered with: the same message object under "response". The text is spliced
// in unescaped, so m must already be valid JSON.
std::string wrapped(const std::string& m) { return R"({"response":)" + m + "}"; }

// Each test gets its own home directory, fake cloud and fake chat API, so queued answers and
// recorded requests don't carry over between tests.
class QuilloE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    fake_ = std::make_unique<AssistantFake>(home_.path());
    ASSERT_TRUE(fake_->ok());
    // No parent-id here on purpose: tests pass --parent-id themselves, and Failures relies on its
    // absence to reach the missing project error. Chat overwrites this config with one that has
    // it.
    home_.writeConfig("profiles:\n  dev:\n    endpoint: " + fake_->endpoint() + "\n");
    home_.env["ZORP_OVERRIDE_RESOLVERS"] = fakecloud::ResolverOverride(*cloud_);
    home_.env["TARVIX_IAM_TOKEN"] = kToken;
    home_.env["SSL_CERT_FILE"] = fake_->caFile();
  }

  // Declared first, so it is destroyed last: fake_ is built on this directory's path and must not
  // outlive it.
  CLIHome home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  std::unique_ptr<AssistantFake> fake_;
};

TEST_F(QuilloE2E, PromptPollsUntilCompleted) {
  fake_->answer(200, wrapped(message("msg-1", "pending")));
  // With the POST's own "pending" these make three undecided states before the completed one,
  // hence one POST and three GETs below.
  for (int i = 0; i < 2; ++i) fake_->answer(200, message("msg-1", "pending"));
  // The text ends in a terminal title sequence (ESC ] 0 ; ... BEL). Printed raw, it would let an
  // answer change the user's terminal.
  fake_->answer(200, message("msg-1", "completed", "You have **two** buckets.\x1b]0;owned\x07"));
  // The prompt is given as three arguments; the request body must hold them joined by single
  // spaces.
  auto r = home_.run({"quillo", "list", "my", "buckets", "--parent-id", "project-e00x"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("You are interacting with an AI assistant. AI can make mistakes."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("two"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\x1b]0;"), std::string::npos) << "the answer's escape sequence was dropped";
  EXPECT_EQ(cloud_->CallsTo(kProfileGet).size(), 1u) << "the token was checked once";

  const auto seen = fake_->seen();
  ASSERT_EQ(seen.size(), 4u) << "one POST and three GETs";
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/api/v1/chats");
  const json body = json::parse(seen[0].body);
  // The shape of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
  // 9, a or b. The value differs per run, so the pattern is all that can be compared.
  EXPECT_TRUE(std::regex_match(body["idempotency_key"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << body;
  EXPECT_EQ(body["content"], json({{"type", "text"}, {"text", "list my buckets"}}));
  EXPECT_EQ(body["project_id"], "project-e00x");
  // The time between polls is printed for a reader of the test log and not asserted, as it depends
  // on the machine's load.
  std::cout << "poll spacing:";
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].method, "GET");
    EXPECT_EQ(seen[i].path, "/api/v1/chats/chat-1/messages/msg-1");
    std::cout << " " << std::chrono::duration_cast<std::chrono::milliseconds>(seen[i].at - seen[i - 1].at).count()
              << " ms";
  }
  std::cout << "\n";
  for (const auto& s : seen) {
    EXPECT_EQ(s.headers.find("Authorization")->second, std::string("Bearer ") + kToken);
    EXPECT_EQ(s.headers.find("Content-Type")->second, "application/json") << s.method;
    // rfind with position 0 matches at the start or not at all, so this is a prefix test that
    // leaves the version open.
    EXPECT_EQ(s.headers.find("User-Agent")->second.rfind("tarvix-cli/", 0), 0u);
  }

  // Every request is in the debug log, its headers are not.
  fake_->answer(200, wrapped(message("msg-2", "completed", "ok")));
  auto debug = home_.run({"quillo", "hi", "--parent-id", "p", "--debug"});
  ASSERT_EQ(debug.exitCode, 0) << debug.err;
  EXPECT_NE(debug.err.find("Send an assistant request"), std::string::npos) << debug.err;
  EXPECT_NE(debug.err.find("200 OK"), std::string::npos) << debug.err;
  // The Authorization header carries the token, so finding a piece of it in the log would mean
  // that headers are logged.
  EXPECT_EQ(debug.err.find("assistant-token"), std::string::npos) << debug.err;
}

TEST_F(QuilloE2E, Failures) {
  logfake::LoopbackServer elsewhere;
  // Accepts any POST, so a client that followed the 307, which keeps the method, would succeed
  // here and leave a recorded request. The check after the loop that nothing arrived depends on
  // this.
  elsewhere.server().Post(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
  // Start returns an error, and a false one means the server is running.
  ASSERT_FALSE(elsewhere.Start());
  struct Case {
    const char* name;
    std::vector<AssistantFake::Answer> answers;
    std::string want;
  };
  const Case cases[] = {
      {"status with a body",
       {{500, "quota exceeded"}},
       "Error: send request: HTTP status 500. URL: " + fake_->baseURL() + ". Response body:\nquota exceeded\n"},
      {"failed",
       {{200, wrapped(message("m", "failed", "quota"))}},
       "Error: assistant message state \"failed\": quota\n"},
      {"changed message ID",
       {{200, wrapped(message("m", "pending"))}, {200, message("other", "completed")}},
       "Error: the assistant response has a different message ID or chat ID\n"},
      {"wrong role",
       {{200, wrapped(message("m", "completed", "", "user"))}},
       "Error: expected an assistant message, got role \"user\"\n"},
      {"a redirect is not followed",
       {{307, "", elsewhere.URL() + "/api/v1/chats"}},
       "Error: send request: HTTP status 307. URL: " + fake_->baseURL() + ". Response body:\n"},
  };
  for (const Case& c : cases) {
    // Drops the previous case's answers and requests, so each case starts with its own queue.
    fake_->clear();
    for (const auto& a : c.answers) fake_->answer(a.status, a.body, a.location);
    auto r = home_.run({"quillo", "hello", "--parent-id", "p"});
    // Failures in talking to the assistant exit with 5, while the missing prompt and missing
    // project below exit with 3.
    EXPECT_EQ(r.exitCode, 5) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.want), std::string::npos) << c.name << ": " << r.err;
  }
  EXPECT_TRUE(elsewhere.Requests().empty());

  fake_->clear();
  // The cases above fetched tokens too. Without clearing the journal, the counts of zero and then
  // one below would include their calls.
  cloud_->ClearJournal();
  auto empty = home_.run({"quillo"});
  EXPECT_EQ(empty.exitCode, 3) << empty.err;
  EXPECT_EQ(empty.err, "Error: prompt cannot be empty\n");
  EXPECT_TRUE(empty.out.empty());
  EXPECT_TRUE(cloud_->CallsTo(kProfileGet).empty()) << "no token was fetched for it";

  // Neither the flag nor the profile gives a project here. The call count after it pins the order
  // of the checks: prompt, then token, then project.
  auto noProject = home_.run({"quillo", "hello"});
  EXPECT_EQ(noProject.exitCode, 3) << noProject.err;
  EXPECT_EQ(noProject.err, "Error: either --parent-id flag or profile.parent_id is required\n");
  EXPECT_EQ(cloud_->CallsTo(kProfileGet).size(), 1u) << "the token is fetched before the project is checked";
  // Covers both runs since the last clear: neither reached the chat API.
  EXPECT_TRUE(fake_->seen().empty());

  // An untrusted certificate is refused.
  auto untrusted = home_.run({"quillo", "hello", "--parent-id", "p"}, {{"SSL_CERT_FILE", "/dev/null"}});
  // /dev/null holds no certificates, so the fake's CA is unknown and the TLS handshake fails. The
  // error therefore names the method and URL and has no HTTP status.
  EXPECT_EQ(untrusted.exitCode, 5) << untrusted.err;
  EXPECT_NE(untrusted.err.find("Error: send request: POST " + fake_->baseURL()), std::string::npos) << untrusted.err;
}

TEST_F(QuilloE2E, Chat) {
  home_.writeConfig("profiles:\n  dev:\n    endpoint: " + fake_->endpoint() + "\n    parent-id: project-e00prof\n");
  fake_->answer(200, wrapped(message("msg-1", "completed", "first answer")));
  fake_->answer(200, wrapped(message("msg-2", "completed", "second answer")));
  // The arguments are the first message and all of stdin is the second, since a message lasts
  // until the end of input. The third read meets the end at once, gives an empty message and ends
  // the chat.
  auto r = home_.run({"quillo", "--chat", "first", "question"}, {}, "and the\r\nsecond\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto seen = fake_->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(json::parse(seen[0].body)["project_id"], "project-e00prof");
  EXPECT_EQ(seen[1].path, "/api/v1/chats/chat-1/messages");
  // Compared as text, so the order of the keys counts as well. The "\r\n" of the input has become
  // "\n", and the project now sits under "context" instead of at the top level as in the first
  // request.
  EXPECT_EQ(seen[1].body, R"({"previous_message_id":"msg-1","content":{"type":"text","text":"and the\nsecond"},)"
                          R"("context":{"project_id":"project-e00prof"}})");
  const size_t disclaimer = r.out.find("AI can make mistakes.");
  const size_t first = r.out.find("first answer");
  const size_t prompt = r.out.find("Your message (Ctrl+D on empty line to send):");
  const size_t second = r.out.find("second answer");
  EXPECT_LT(disclaimer, first);
  EXPECT_LT(first, prompt);
  EXPECT_LT(prompt, second);
  EXPECT_NE(r.out.find("\nAssistant response:\n"), std::string::npos) << r.out;
  // The colon is the end of the last input prompt, followed by its own line end and then the
  // closing empty line.
  EXPECT_EQ(r.out.substr(r.out.size() - 3), ":\n\n") << "the last, empty message ends the chat with an empty line\n"
                                                     << r.out;

  // The end of input on the first line sends nothing.
  fake_->clear();
  auto nothing = home_.run({"quillo", "--chat"});
  ASSERT_EQ(nothing.exitCode, 0) << nothing.err;
  EXPECT_TRUE(fake_->seen().empty());
  // The output starts with the input prompt: without a message in the arguments, the chat asks for
  // one before printing anything else, the disclaimer included.
  EXPECT_EQ(nothing.out.rfind("Your message (Ctrl+D on empty line to send):\n", 0), 0u) << nothing.out;
  EXPECT_NE(nothing.out.find("AI can make mistakes."), std::string::npos);
  EXPECT_EQ(nothing.out.substr(nothing.out.size() - 2), "\n\n") << nothing.out;
}

// A piped message that is not UTF-8 is bad input: nothing of it is sent, and
// the error names its line and shows its bytes.
TEST_F(QuilloE2E, ChatRefusesAPipedMessageThatIsNotUTF8) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdinData;
    std::string wantErr;
    size_t wantSent;
  };
  const Case cases[] = {
      {"the first message", {"quillo", "--chat"}, "caf\xe9\n",
       "Error: invalid UTF-8 in line 1 of the message: \"caf\\xe9\"\n", 0},
      {"a later message, its second line", {"quillo", "--chat", "hello"}, "fine\r\nsecond \xff line\nthird\n",
       "Error: invalid UTF-8 in line 2 of the message: \"second \\xff line\"\n", 1},
      {"half a character at the end", {"quillo", "--chat"}, "\xe2\x82",
       "Error: invalid UTF-8 in line 1 of the message: \"\\xe2\\x82\"\n", 0},
  };
  for (const Case& c : cases) {
    fake_->clear();
    // Queued for every case, so a message sent by mistake would be answered and show up in the
    // request count.
    fake_->answer(200, wrapped(message("msg-1", "completed", "first answer")));
    auto args = c.args;
    args.insert(args.end(), {"--parent-id", "project-e00x"});
    auto r = home_.run(args, {}, c.stdinData);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, c.wantErr) << c.name;
    // Must stop the test on a mismatch, because the next line indexes the first request.
    ASSERT_EQ(fake_->seen().size(), c.wantSent) << c.name;
    if (c.wantSent > 0) EXPECT_EQ(json::parse(fake_->seen()[0].body)["content"]["text"], "hello") << c.name;
  }
}

// A message line longer than the chat takes is a failed read, found while it
// is read, whether the input never ends or a long line is piped: the CLI's
// internal error, and nothing more is sent.
TEST_F(QuilloE2E, ChatRefusesALineOverItsBound) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdinPath;
    std::string stdinData;
    size_t wantSent;
  };
  // One byte too long: 65536 characters plus the line end, which counts towards the limit.
  const std::string longLine = std::string(kMaxLineBytes, 'x') + "\n";
  // /dev/zero never yields a line end or an end of input, so those cases finish only if the limit
  // is applied during the read.
  const Case cases[] = {
      {"the first message, endless input", {"quillo", "--chat"}, "/dev/zero", "", 0},
      {"the first message, a piped long line", {"quillo", "--chat"}, "", longLine, 0},
      {"a later message, endless input", {"quillo", "--chat", "hello"}, "/dev/zero", "", 1},
  };
  for (const Case& c : cases) {
    fake_->clear();
    fake_->answer(200, wrapped(message("msg-1", "completed", "first answer")));
    auto args = c.args;
    args.insert(args.end(), {"--parent-id", "project-e00x"});
    // Built by hand instead of through home_.run, because stdin has to come from a path in some
    // cases.
    auto opts = home_.options(args, {}, c.stdinData);
    opts.stdinPath = c.stdinPath;
    auto r = testing::RunProcess(testing::TarvixBinary(), opts);
    // An over-long line counts as a failed read and exits with 5, unlike the invalid UTF-8 above,
    // which is bad input and exits with 2.
    EXPECT_EQ(r.exitCode, 5) << c.name << ": " << r.err;
    // The number is kMaxLineBytes written out, so changing that constant means changing this text.
    EXPECT_EQ(r.err, "Error: read message: the line exceeds the size limit of 65536 bytes\n") << c.name;
    EXPECT_EQ(fake_->seen().size(), c.wantSent) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::cli::quillo
