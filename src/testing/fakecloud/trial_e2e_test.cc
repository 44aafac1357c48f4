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

// Runs a bash script in root, with a fresh home below it, after starting the
// fake there by the command given (its output in fake.out) and pasting the
// line it prints once it listens; the fake is stopped when the script ends.
testing::ProcessResult runBesideTheFake(const std::string& root, const std::string& startFake, const std::string& body) {
  const std::string script =
      "set -eu\n"
      "cd \"$ROOT\"\n" +
      startFake +
      " > fake.out 2>&1 &\n"
      "fake=$!\n"
      "trap 'kill \"$fake\"' EXIT\n"
      // The fake prints its line once it listens.
      "for _ in $(seq 1 600); do grep -q '^export ' fake.out && break; kill -0 \"$fake\"; sleep 0.1; done\n"
      "eval \"$(grep '^export ' fake.out)\"\n" +
      body;
  testing::ProcessOptions opts;
  opts.args = {"-c", script};
  opts.env = testing::IsolatedEnv(root + "/home");
  opts.env["ROOT"] = root;
  opts.timeoutSeconds = 120;
  return testing::RunProcess("/bin/bash", opts);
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
  const testing::ProcessResult r = runBesideTheFake(root, start, section.blocks[2]);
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

// The journal the README offers shows what each command sent, as it comes:
// a line per call with its request and, for an update, its reset mask; a
// command refused before any call adds nothing.
TEST(ReadmeTrial, TheJournalShowsWhatEachCommandSent) {
  const std::string root = testing::MakeTempDir();
  ::mkdir((root + "/home").c_str(), 0700);
  const std::string fake = std::string(TARVIX_BINARY_DIR) + "/src/testing/fakecloud/tarvix_fakecloud";
  const std::string cli = std::string(TARVIX_BINARY_DIR) + "/tarvix";
  // Each step appends its exit code and the journal's length once the
  // command has ended, so that each command's lines can be told apart.
  // set -e would end the script at the refused create; each step records
  // its exit code instead.
  const std::string body =
      "set +e\n"
      "mkdir -p ~/.tarvix\n"
      "printf 'default: t\\nprofiles:\\n  t: {parent-id: project-e00trial}\\n' > ~/.tarvix/config.yaml\n"
      "step() { '" + cli + "' \"$@\" </dev/null >last.out 2>/dev/null; echo \"$? $(wc -l < calls.log)\" >> steps.log; }\n"
      "step vpc network create --name net-1 --format 'jsonpath={.metadata.id}'\n"
      "cp last.out id.txt\n"
      "step vpc network create mynet\n"
      "step vpc network update \"$(cat id.txt)\" --name '' --async\n";
  const testing::ProcessResult r =
      runBesideTheFake(root, "'" + fake + "' --plaintext --journal calls.log", body);
  ASSERT_EQ(r.exitCode, 0) << r.err << "\nthe fake: " << readFile(root + "/fake.out");

  // The create sent its call and read the network back, the refused
  // create sent nothing, the update one call with the name to reset.
  EXPECT_EQ(readFile(root + "/steps.log"), "0 2\n2 2\n0 3\n");
  std::string id = readFile(root + "/id.txt");
  while (!id.empty() && id.back() == '\n') id.pop_back();
  ASSERT_TRUE(id.starts_with("vpcnetwork-")) << id;
  EXPECT_EQ(readFile(root + "/calls.log"),
            "/tarvix.vpc.v1.NetworkService/Create {\"metadata\":{\"parent_id\":\"project-e00trial\",\"name\":\"net-1\"}}\n"
            "/tarvix.vpc.v1.NetworkService/Get {\"id\":\"" + id + "\"}\n"
            "/tarvix.vpc.v1.NetworkService/Update {\"metadata\":{\"id\":\"" + id + "\"}} x-resetmask: metadata.name\n");
  testing::RemoveAll(root);
}

}  // namespace
}  // namespace tarvix::fakecloud
