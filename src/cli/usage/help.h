// The help function of every command: the classic template help when
// TARVIX_OLD_HELP asks for it, JSON or YAML help with `--format json|yaml`,
// else the Markdown help rendered for the terminal, shown through a pager
// when standard output is a terminal.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/context/context.h"
#include "base/env/env.h"
#include "cli/command/command.h"
#include "cli/usage/pager.h"

namespace tarvix::usage {

// What the help function takes from the process; tests replace it.
struct HelpEnvironment {
  std::shared_ptr<const env::Env> env;          // read at each help call
  std::function<bool()> stdoutIsTerminal;       // the process's standard output
  std::function<PagerResult(const Context&, const std::string&, const std::string&)> runPager;
};
// The process environment, standard output and TryPager.
HelpEnvironment ProcessHelpEnvironment();

// Installs the help function on cmd. The function cmd had (its own, an
// ancestor's or the framework's built-in one) is kept for the classic help.
void SetHelpFunc(command::Command& cmd);
void SetHelpFunc(command::Command& cmd, HelpEnvironment environment);

// Where a pager's failure goes: a CLI warning with the summary and the
// pager's error output as details, added to the invocation's warnings.
// Unset, such warnings are dropped.
using PagerWarningSink =
    std::function<void(const Context& ctx, const std::string& summary, const std::string& details)>;
void SetPagerWarningSink(PagerWarningSink sink);

// TARVIX_OLD_HELP asks for the classic help: "true" in any letter case, or "1".
bool OldHelpRequested(const env::Env& env);
// TARVIX_NO_ALTERNATE_SCREEN forbids a pager: "1" or "true" in any case.
bool NoAlternateScreen(const env::Env& env);

}  // namespace tarvix::usage
