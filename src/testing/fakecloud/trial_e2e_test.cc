// The README's "Trying it without an account" section, run as written: the
// fake cloud program started as the section starts it, the line it prints
// pasted into a shell, and the section's commands run there in a fresh home
// directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix::fakecloud {
namespace {

struct Section {
  std::vector<std::string> blocks;  // the ```sh blocks, in order
};

// The shell blocks of the README section under the heading.
Section readmeSection(const std::string& heading) {
  std::ifstream in(std::string(TARVIX_SOURCE_DIR) + "/README.md");
  std::string line;
  Section section;
  bool inSection = false, inBlock = false;
  std::string block;
  while (std::getline(in, line)) {
    if (!inBlock && line.starts_with("#")) {
      if (inSection) break;
      inSection = line == heading;
      continue;
    }
    if (!inSection) continue;
    if (!inBlock && line == "```sh") {
      inBlock = true;
      block.clear();
    } else if (inBlock && line == "```") {
      inBlock = false;
      section.blocks.push_back(block);
    } else if (inBlock) {
      block += line + "\n";
    }
  }
  return section;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The export line a fake's output holds; empty when there is none.
std::string exportLine(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("export ")) return line;
  }
  return "";
}

TEST(ReadmeTrial, RunsAsWritten) {
  const Section section = readmeSection("### Trying it without an account");
  ASSERT_EQ(section.blocks.size(), 3u) << "start the fake, the line it prints, the commands to try";

  // The first block builds (the suite has built already) and starts the
  // fake from the repository root; the build folder stands in for build/.
  std::string start;
  std::istringstream first(section.blocks[0]);
  for (std::string line; std::getline(first, line);) {
    if (line.starts_with("build/")) start = line;
  }
  ASSERT_FALSE(start.empty()) << section.blocks[0];

  const std::string root = testing::MakeTempDir();
  ASSERT_EQ(::symlink(TARVIX_BINARY_DIR, (root + "/build").c_str()), 0);
  ::mkdir((root + "/home").c_str(), 0700);
  const std::string script =
      "set -eu\n"
      "cd \"$ROOT\"\n" +
      start +
      " > fake.out 2>&1 &\n"
      "fake=$!\n"
      "trap 'kill \"$fake\"' EXIT\n"
      // The fake prints its line once it listens.
      "for _ in $(seq 1 600); do grep -q '^export ' fake.out && break; kill -0 \"$fake\"; sleep 0.1; done\n"
      "eval \"$(grep '^export ' fake.out)\"\n" +
      section.blocks[2];
  testing::ProcessOptions opts;
  opts.args = {"-c", script};
  opts.env = testing::IsolatedEnv(root + "/home");
  opts.env["ROOT"] = root;
  opts.timeoutSeconds = 120;
  const testing::ProcessResult r = testing::RunProcess("/bin/bash", opts);
  const std::string fakeOut = readFile(root + "/fake.out");
  ASSERT_EQ(r.exitCode, 0) << r.err << "\nthe fake: " << fakeOut;

  // What the fake printed is what the README shows, but for the port.
  const std::regex port(":[0-9]+;");
  const std::string printed = exportLine(fakeOut);
  const std::string shown = exportLine(section.blocks[1]);
  ASSERT_FALSE(printed.empty()) << fakeOut;
  EXPECT_EQ(std::regex_replace(printed, port, ":PORT;"), std::regex_replace(shown, port, ":PORT;")) << fakeOut;
  EXPECT_NE(fakeOut.find("Ctrl+C"), std::string::npos) << "the fake says how it stops: " << fakeOut;

  // The instance made, listed in a table, and the token of the line.
  EXPECT_NE(r.out.find("name: vm1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("│ vm1"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\nfake-token\n")) << r.out;
  testing::RemoveAll(root);
}

}  // namespace
}  // namespace tarvix::fakecloud
