/*
 * Checks the text functions behind `tunnel ssh-config` on strings alone, without files or an ssh
 * client. One literal block is both the output expected of GeneratedBlock and the input that
 * StripBlocks and RenderInstall have to take out again, so the three must agree on markers and
 * line ends.
 */
#include "cli/custom/tunnel/sshconfig.h"

#include <gtest/gtest.h>

namespace tarvix::tunnel {
namespace {

// Ends with a newline, so the cases below can join other lines directly to it.
const std::string kBlock =
    "# BEGIN tarvix-tunnel managed block (tarvix tunnel ssh-config)\nHost *.tunnel.*.tarvix.cloud\n    Port 443\n"
    "    ProxyCommand \"/opt/tarvix/bin/tarvix\" tunnel connect --stdio %h:%p\n    ServerAliveInterval 30\n"
    "# END tarvix-tunnel managed block\n";

TEST(SSHConfigTest, GeneratedBlock) {
  EXPECT_EQ(*GeneratedBlock("tarvix", "/opt/tarvix/bin/tarvix"), kBlock);
  // ssh expands % in a ProxyCommand: a literal one is doubled.
  EXPECT_NE(GeneratedBlock("tarvix", "/opt/100%/tarvix")->find("ProxyCommand \"/opt/100%%/tarvix\" tunnel"),
            std::string::npos);
  // Characters the shell interprets inside double quotes, or that end the
  // line, are refused with the path named.
  for (const char* path : {"/opt/a\"b/tarvix", "/opt/a\\b/tarvix", "/opt/$HOME/tarvix", "/opt/a`id`/tarvix",
                           "/opt/a\nHost */tarvix", "/opt/a\tb/tarvix"}) {
    auto block = GeneratedBlock("tarvix", path);
    // The assertion stops the test here, because the next line reads an error that a successful
    // result does not hold.
    ASSERT_FALSE(block.ok()) << path;
    EXPECT_NE(block.error().Message().find("cannot be written into a ProxyCommand"), std::string::npos);
  }
}

TEST(SSHConfigTest, StripBlocks) {
  struct Case {
    const char* name;
    std::string content;
    std::string want;  // or the error
    bool wantErr;
  };
  // Only the marker lines and what lies between them go. In the second case the blank lines on
  // both sides stay, which gives three newlines in a row, and the last line gets no newline added.
  const Case cases[] = {
      {"no block", "Host a\n  User b\n", "Host a\n  User b\n", false},
      {"block in the middle", "Host a\n\n" + kBlock + "\nHost c", "Host a\n\n\nHost c", false},
      {"two blocks", kBlock + "Host a\n" + kBlock, "Host a\n", false},
      {"indented markers with an old suffix",
       "x\n  \t# BEGIN tarvix-tunnel managed block (old tool)\nHost y\n\t# END tarvix-tunnel managed block trailing\nz\n",
       "x\nz\n", false},
      {"unclosed", "x\n# BEGIN tarvix-tunnel managed block\nHost y\n", "tarvix end marker not found, please edit file manually",
       true},
      {"stray end", "x\n# END tarvix-tunnel managed block\n",
       "tarvix end marker found without a begin marker, please edit file manually", true},
      {"begin inside a block", "# BEGIN tarvix-tunnel managed block\n# BEGIN tarvix-tunnel managed block\n",
       "tarvix begin marker found inside a managed block, please edit file manually", true},
      {"marker text not at the line start", "# x # BEGIN tarvix-tunnel managed block\n",
       "# x # BEGIN tarvix-tunnel managed block\n", false},
  };
  for (const Case& c : cases) {
    auto got = StripBlocks(c.content);
    if (c.wantErr) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.want) << c.name;
    } else {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.name;
    }
  }
  // An install over an existing block moves it to the top instead of adding a second one.
  EXPECT_EQ(*RenderInstall("Host a\n" + kBlock, kBlock), kBlock + "Host a\n");
}

}  // namespace
}  // namespace tarvix::tunnel
