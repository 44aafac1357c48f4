// `quillo` in a real terminal: approval requests asked one by one, and the
// end of input on chat mode's first line. The binary talks HTTPS to the
// loopback fake of the chat API.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/custom/quillo/assistant_fake.h"
#include "testing/fakecloud/cli_cloud.h"
#include "testing/process/cli_home.h"
#include "testing/process/terminal_testing.h"

namespace tarvix::cli::quillo {
namespace {

using json = nlohmann::json;
using testing::CLIHome;
using testing::Terminal;

class QuilloTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
    auto started = fakecloud::StartForCLI();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    fake_ = std::make_unique<AssistantFake>(home_.path());
    ASSERT_TRUE(fake_->ok());
    home_.writeConfig("profiles:\n  dev:\n    endpoint: " + fake_->endpoint() + "\n    parent-id: project-e00p\n");
    term_ = std::make_unique<Terminal>();
    ASSERT_TRUE(term_->started()) << "tmux did not start";
    ASSERT_TRUE(term_->waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
  }

  std::string tarvix(const std::string& args) const {
    return "env HOME=" + home_.path() +
           " TARVIX_CLI_TEST=1 TARVIX_IAM_TOKEN=tv1.t.SIG SSL_CERT_FILE=" + fake_->caFile() +
           " 'ZORP_OVERRIDE_RESOLVERS=" + fakecloud::ResolverOverride(*cloud_) + "' " + testing::TarvixBinary() + " " +
           args;
  }

  CLIHome home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
  std::unique_ptr<AssistantFake> fake_;
  std::unique_ptr<Terminal> term_;
};

TEST_F(QuilloTerminal, TwoApprovalsAskedInOrder) {
  const json asks = json::array({
      {{"id", "a1"},
       {"state", "pending"},
       {"tool", "cli_execute"},
       {"params", {{"command", "tarvix compute instance create --name vm1 --parent-id p"}}}},
      {{"id", "a0"}, {"state", "approved"}, {"tool", "already_done"}},
      {{"id", "a2"}, {"state", "pending"}, {"tool", "delete_bucket"}, {"params", "PARAMS"}},
  });
  std::string first = json({{"response",
                             {{"id", "m1"},
                              {"chat_id", "c1"},
                              {"role", "assistant"},
                              {"state", "completed"},
                              {"content", {{"type", "text"}, {"text", "I need two things."}}},
                              {"user_approvals", asks}}}})
                          .dump();
  // Arguments that reading and writing them again would change: the order
  // of the keys, the form of a number.
  first.replace(first.find("\"PARAMS\""), 8, R"({"z": 1e2, "bucket": "old\u001b[1A\u001b[2K"})");
  fake_->answer(200, first);
  fake_->answer(200, json({{"response",
                            {{"id", "m2"},
                             {"chat_id", "c1"},
                             {"role", "assistant"},
                             {"state", "completed"},
                             {"content", {{"type", "text"}, {"text", "All done."}}}}}})
                         .dump());
  term_->start("ask", tarvix("quillo deploy it"));
  ASSERT_TRUE(term_->waitForText("Do you approve this request?"));
  std::string screen = term_->screen();
  EXPECT_NE(screen.find("Assistant asks for approval to execute:\ntarvix compute instance create\n  --name vm1\n"
                        "  --parent-id p\n"),
            std::string::npos)
      << "each flag on a line of its own\n"
      << screen;
  term_->press("Enter");
  // The arguments as the assistant wrote them: the escape sequence shown as
  // its JSON escapes, not obeyed.
  ASSERT_TRUE(
      term_->waitForText("Tool: delete_bucket\nArguments:\n {\"z\": 1e2, \"bucket\": \"old\\u001b[1A\\u001b[2K\"}"));
  EXPECT_EQ(term_->screen().find("already_done"), std::string::npos) << "a decided request is not asked again";
  term_->keys({"Down", "Enter"});
  ASSERT_TRUE(term_->waitForText("All done."));
  EXPECT_EQ(term_->finish("ask"), 0);
  term_->expectRestored("ask");

  const auto seen = fake_->seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].path, "/api/v1/chats/c1/messages");
  EXPECT_EQ(seen[1].body, R"({"previous_message_id":"m1","user_approvals":[{"id":"a1","state":"approved"},)"
                          R"({"id":"a2","state":"rejected"}]})");
}

// The prompt shows in the input style: the terminal gets its colour, and no
// escape code is shown as text.
TEST_F(QuilloTerminal, EndOfInputOnTheFirstLineOfAChat) {
  term_->start("chat", tarvix("quillo --chat"));
  ASSERT_TRUE(term_->waitForText("Your message (Ctrl+D on empty line to send):"));
  const std::string screen = term_->screen();
  EXPECT_NE(screen.find("\nYour message (Ctrl+D on empty line to send):\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\\x1b"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("[38;5;31m"), std::string::npos) << screen;
  const std::string styled = term_->styledScreen();
  EXPECT_NE(styled.find("\x1b[38;5;31mYour message (Ctrl+D on empty line to send):"), std::string::npos) << styled;
  term_->press("C-d");
  ASSERT_TRUE(term_->waitForText("AI can make mistakes."));
  EXPECT_EQ(term_->finish("chat"), 0);
  EXPECT_TRUE(fake_->seen().empty());
}

// A message typed with a byte that is not UTF-8 is not sent: the chat says
// so and asks for the message again, and the conversation goes on.
TEST_F(QuilloTerminal, AMessageThatIsNotUTF8IsAskedForAgain) {
  fake_->answer(200, json({{"response",
                            {{"id", "m1"},
                             {"chat_id", "c1"},
                             {"role", "assistant"},
                             {"state", "completed"},
                             {"content", {{"type", "text"}, {"text", "Bonjour."}}}}}})
                         .dump());
  term_->start("chat", tarvix("quillo --chat"));
  ASSERT_TRUE(term_->waitForText("Your message (Ctrl+D on empty line to send):"));
  term_->keys({"text:caf", "hex:e9", "Enter", "C-d"});
  ASSERT_TRUE(term_->waitForText("The message was not sent: invalid UTF-8 in line 1 of the message: \"caf\\xe9\"\n"
                                 "Your message (Ctrl+D on empty line to send):"));
  EXPECT_TRUE(fake_->seen().empty());
  term_->keys({"text:caf\u00e9", "Enter", "C-d"});
  ASSERT_TRUE(term_->waitForText("Bonjour."));
  term_->press("C-d");
  EXPECT_EQ(term_->finish("chat"), 0);
  const auto seen = fake_->seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(json::parse(seen[0].body)["content"]["text"], "caf\u00e9");
}

}  // namespace
}  // namespace tarvix::cli::quillo
