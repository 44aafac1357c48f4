/*
 * Checks the answer parser on messages built by hand, and the client against a real ssh-agent. u32
 * and str encode numbers and strings the way the parser reads them, so the first test needs no
 * socket. The second makes two keys, starts an agent on a socket in a temporary folder and lists
 * its keys before and after ssh-add; it is skipped where ssh-agent is not installed.
 */
#include "base/ssh/agent.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix::ssh {
namespace {

// The braces build the string from four characters, so zero bytes are kept: u32(2) is 0, 0, 0, 2.
std::string u32(uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
std::string str(const std::string& s) { return u32(static_cast<uint32_t>(s.size())) + s; }

TEST(AgentAnswer, WellFormedAndMalformed) {
  // The last comment is empty, so its length field ends the message exactly: no bytes are left and
  // none are asked for.
  auto two = parseIdentitiesAnswer("\x0c" + u32(2) + str("blob-a") + str("first") + str("blob-b") + str(""));
  ASSERT_TRUE(two.ok()) << two.error().Message();
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].blob, "blob-a");
  EXPECT_EQ((*two)[0].comment, "first");
  EXPECT_EQ((*two)[1].blob, "blob-b");

  struct Case {
    std::string message;
    std::string error;
  };
  // Keys are counted from one in the errors: with a count of 2 and one key present, the loop fails
  // at i = 1 and reports key 2 of 2.
  const std::vector<Case> cases = {
      {"", "empty ssh-agent answer"},
      {"\x05", "ssh-agent refused to list its keys"},
      {"\x0e", "unexpected ssh-agent answer of type 14"},
      {"\x0c\x00\x00", "truncated ssh-agent answer"},
      // A count larger than the keys present, and a length past the end.
      {"\x0c" + u32(2) + str("blob") + str("c"), "truncated ssh-agent answer: key 2 of 2"},
      {"\x0c" + u32(1) + u32(0xffffffff) + "x", "truncated ssh-agent answer: key 1 of 1"},
  };
  for (const auto& c : cases) {
    auto r = parseIdentitiesAnswer(c.message);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error().Message(), c.error);
  }
}

// A real agent: its keys come back in the order they were added.
TEST(AgentConn, ListsTheKeysOfARealAgent) {
  namespace sfs = std::filesystem;
  if (!sfs::exists("/usr/bin/ssh-agent")) GTEST_SKIP() << "openssh-client is installed by scripts/install-deps.sh";
  const std::string dir = testing::MakeTempDir();
  const std::string sock = dir + "/agent.sock";
  testing::ProcessOptions o;
  o.env = {{"PATH", "/usr/bin:/bin"}};
  for (const std::string name : {"a", "b"}) {
    o.args = {"-q", "-t", "ed25519", "-N", "", "-C", "key-" + name, "-f", dir + "/" + name};
    ASSERT_EQ(testing::RunProcess("/usr/bin/ssh-keygen", o).exitCode, 0);
  }
  // The socket's path is chosen here, so the test need not read it from the agent's output.
  o.args = {"-a", sock};
  auto agent = testing::RunProcess("/usr/bin/ssh-agent", o);
  ASSERT_EQ(agent.exitCode, 0) << agent.err;
  // ssh-add finds the agent through this variable.
  o.env["SSH_AUTH_SOCK"] = sock;

  {
    auto conn = AgentConn::Dial(sock);
    ASSERT_TRUE(conn.ok()) << conn.error().Message();
    auto none = conn->Identities();
    ASSERT_TRUE(none.ok()) << none.error().Message();
    EXPECT_TRUE(none->empty());
  }
  // Added as b, then a, so that an answer sorted by name would fail the checks below.
  o.args = {dir + "/b", dir + "/a"};
  ASSERT_EQ(testing::RunProcess("/usr/bin/ssh-add", o).exitCode, 0);
  auto conn = AgentConn::Dial(sock);
  ASSERT_TRUE(conn.ok());
  auto keys = conn->Identities();
  ASSERT_TRUE(keys.ok()) << keys.error().Message();
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ((*keys)[0].comment, "key-b");
  EXPECT_EQ((*keys)[1].comment, "key-a");
  EXPECT_NE((*keys)[0].blob.find("ssh-ed25519"), std::string::npos);

  // The agent forked itself away; it is ended by the process ID it printed.
  const size_t at = agent.out.find("SSH_AGENT_PID=");
  // The process ID starts 14 characters on, the length of the marker, and stoi stops at the first
  // character that is not a digit.
  ASSERT_NE(at, std::string::npos) << agent.out;
  ::kill(std::stoi(agent.out.substr(at + 14)), SIGTERM);
  // Nothing was ever bound at this path, so connect fails whether or not the agent has ended yet.
  EXPECT_FALSE(AgentConn::Dial(dir + "/missing.sock").ok());
  testing::RemoveAll(dir);
}

}  // namespace
}  // namespace tarvix::ssh
