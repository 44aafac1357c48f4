// End-to-end test of the commands the CLI prints in its hints: pasted into
// bash (with history expansion on, as in a terminal) and run with a stub
// tarvix on PATH, each passes the words exactly as the user typed them,
// whatever a shell would otherwise expand, split or run in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::pasted_hints_e2e {
namespace {

class PastedHintsE2E : public GeneratedE2E {
 protected:
  // The words bash passes to the stub tarvix when the line is pasted.
  std::vector<std::string> pasted(const std::string& line) {
    const std::string stubDir = home_ + "/stub";
    std::filesystem::create_directories(stubDir);
    writeFile("stub/tarvix", "#!/bin/sh\nprintf '%s\\0' \"$@\"\n");
    std::filesystem::permissions(stubDir + "/tarvix", std::filesystem::perms::owner_all);
    writeFile("pasted.sh", "set -o history -H\n" + line + "\n");
    testing::ProcessOptions o;
    o.args = {"--norc", "--noprofile", home_ + "/pasted.sh"};
    o.env = {{"PATH", stubDir + ":/usr/bin:/bin"}, {"HOME", home_}, {"HISTFILE", "/dev/null"}, {"LC_ALL", "C.UTF-8"}};
    o.workDir = home_;
    const testing::ProcessResult r = testing::RunProcess("/bin/bash", o);
    EXPECT_EQ(r.exitCode, 0) << line << "\n" << r.err;
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t nul = r.out.find('\0'); nul != std::string::npos; nul = r.out.find('\0', start)) {
      words.push_back(r.out.substr(start, nul - start));
      start = nul + 1;
    }
    return words;
  }

  // The printed part of the refusal of args: what follows `after` up to
  // `before` (the last one; "" for the end of the message).
  std::string hint(const std::vector<std::string>& args, const std::string& after, const std::string& before) {
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 2) << joined(args) << ": " << r.err;
    std::string message = r.err.substr(std::min(r.err.find("Error: "), r.err.size()));
    if (message.ends_with("\n")) message.pop_back();
    const size_t from = message.find(after);
    if (from == std::string::npos) {
      ADD_FAILURE() << joined(args) << ": no \"" << after << "\" in " << message;
      return "";
    }
    const size_t to = before.empty() ? message.size() : message.rfind(before);
    return message.substr(from + after.size(), to - from - after.size());
  }
};

TEST_F(PastedHintsE2E, EveryPrintedCommandPassesTheWordsAsTyped) {
  const std::vector<std::string> words = {
      "x$HOME",   "a`id`b",  "$(id)",   "it's",      "\"quoted\"", "two words", "wow!",
      "a!!b",     "ünï 日本", "back\\slash", "semi;colon", "*",          "~user",     "a'b\"c $d",
  };
  for (const std::string& w : words) {
    struct Case {
      std::string name;
      std::vector<std::string> args;  // the run that is refused
      std::string after, before;      // what encloses the hint
      std::string prefix;             // what the user writes before it
      std::vector<std::string> want;  // the words the pasted line passes
    };
    const Case cases[] = {
        {"a create's name flag", {"vpc", "network", "create", w}, "did you mean ", "?", "tarvix vpc network create ",
         {"vpc", "network", "create", "--name", w}},
    };
    for (const Case& c : cases) {
      const std::string printed = hint(c.args, c.after, c.before);
      EXPECT_EQ(pasted(c.prefix + printed), c.want) << c.name << " of " << w << ": " << printed;
    }
  }

  // Words that name existing files are pointed to --file.
  for (const std::string& w : words) {
    if (w.find('/') != std::string::npos) continue;
    writeFile(w, "metadata: {name: n}\n");
    const std::string printed =
        hint({"vpc", "network", "create", w}, "to read the request from a file, use ", ", or give the request");
    EXPECT_EQ(pasted("tarvix vpc network create " + printed), std::vector<std::string>({"vpc", "network", "create", "--file", w}))
        << w << ": " << printed;
    std::filesystem::remove(home_ + "/" + w);
  }
}

}  // namespace
}  // namespace tarvix::pasted_hints_e2e
