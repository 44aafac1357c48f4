/*
 * Answers whether output goes to a terminal, from file descriptors, and whether the program runs
 * under CI, from environment variables.
 */
#include "cli/output/printer/terminal.h"

#include <unistd.h>

#include <cctype>

#include "base/term/terminal.h"

namespace tarvix::output {
namespace {

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsTerminal(const io::Writer& writer) {
  // By its descriptor: standard error reaches the terminal through its
  // gate, a writer in front of the descriptor's own.
  return writer.Fd() >= 0 && term::IsTerminal(writer.Fd());
}

// Redirecting either stream makes this false.
bool IsInputOutputTerminal() { return term::IsTerminal(STDIN_FILENO) && term::IsTerminal(STDOUT_FILENO); }

// Variables are read through lookup alone, so a caller can supply its own set.
bool IsCIWithLookup(const LookupEnv& lookup) {
  static constexpr std::string_view kVariables[] = {"CI",        "BUILDKITE",   "GITHUB_ACTIONS",
                                                    "GITLAB_CI", "JENKINS_URL", "TEAMCITY_VERSION"};
  for (auto name : kVariables) {
    auto value = lookup(name);
    // An off value only skips that variable: CI=false with BUILDKITE=true still counts as CI.
    if (!value || value->empty() || *value == "0" || equalFold(*value, "false")) continue;
    return true;
  }
  return false;
}

}  // namespace tarvix::output
