#include "cli/usage/help.h"

#include <unistd.h>

#include "base/term/terminal.h"
#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/aliasing/aliasing.h"
#include "cli/output/format/outputformat.h"
#include "cli/usage/annotations.h"
#include "cli/usage/help_renderer.h"
#include "cli/usage/old_help.h"
#include "cli/usage/structured_help.h"

namespace tarvix::usage {

using command::Args;
using command::Command;

namespace {

constexpr const char* kFallbackPager = "less -r";

PagerWarningSink& warningSink() {
  static PagerWarningSink sink;
  return sink;
}

void appendWarning(const Context& ctx, const std::string& summary, const std::string& details) {
  if (const PagerWarningSink& sink = warningSink()) sink(ctx, summary, details);
}

// The kind of the global --format when it was given as json or yaml.
std::string structuredFormat(Command& cmd) {
  command::FlagPtr flag = cmd.Root()->PersistentFlags().Lookup("format");
  if (!flag || !flag->changed) return std::string();
  auto* format = dynamic_cast<const cli::OutputFormat*>(flag->value.get());
  if (format == nullptr) return std::string();
  const std::string& kind = format->Kind();
  return kind == "json" || kind == "yaml" ? kind : std::string();
}

// Writes the help. A failed write is not reported here: the program's
// output writer keeps it and fails the run with it.
void writeHelp(Command& cmd, std::string_view text) { (void)cmd.OutOrStdout()->Write(text); }

// Shows the help through the first pager that works, else directly.
void showThroughPager(Command& cmd, const std::string& help, const HelpEnvironment& environment) {
  const Context& ctx = cmd.GetContext();
  for (const char* variable : {"TARVIX_PAGER", "MANPAGER", "PAGER"}) {
    std::string pager = environment.env->Get(variable);
    if (pager.empty()) continue;
    PagerResult r = environment.runPager(ctx, pager, help);
    if (r.ok) return;
    if (!r.errOutput.empty()) {
      appendWarning(ctx, "Pager from env " + text::Quote(variable) + " tried and failed.", r.errOutput);
    }
  }
  PagerResult r = environment.runPager(ctx, kFallbackPager, help);
  if (r.ok) return;
  if (!r.errOutput.empty()) appendWarning(ctx, "Pager " + text::Quote(kFallbackPager) + " tried and failed.", r.errOutput);
  writeHelp(cmd, help);
}

void help(Command& cmd, const Args& args, const command::HelpFunc& kept, const HelpEnvironment& environment) {
  // An alias (reached by `help <path>`) shows, in every style, the help of
  // the command its path names: its own help function, kept here, finds that
  // command and calls its help.
  if (aliasing::IsAlias(cmd) && kept) {
    kept(cmd, args);
    return;
  }
  cmd.EnsureInit();  // the help template annotation of a lazily built command
  const env::Env& env = *environment.env;
  if (OldHelpRequested(env)) {
    ResolveAnnotation(cmd, kHelpOldTemplate);
    auto own = cmd.annotations.find(kHelpOldTemplate);
    if (own != cmd.annotations.end()) {
      SetHelpTemplate(cmd, own->second);
    } else if (AnnotationOf(cmd, kGeneratedFromProto) != "true") {
      SetHelpTemplate(cmd, std::string(text::TrimSpace(ClassicHelpTemplate())));
    }
    RunTemplateHelp(cmd, args, kept);
    return;
  }

  if (std::string format = structuredFormat(cmd); !format.empty()) {
    auto doc = GenerateDoc(cmd, StructuredRenderer(format));
    if (!doc.ok()) {
      cmd.PrintErr("Cannot print the structured help: " + doc.error().Message() + "\n");
      return;
    }
    writeHelp(cmd, *doc);
    return;
  }

  cmd.disableFlagsInUseLine = true;
  std::string text = GenerateHelp(cmd);
  if (environment.stdoutIsTerminal() && !NoAlternateScreen(env)) {
    showThroughPager(cmd, text, environment);
    return;
  }
  writeHelp(cmd, text);
}

}  // namespace

bool OldHelpRequested(const env::Env& env) {
  std::string v = env.Get("TARVIX_OLD_HELP");
  return text::ToLower(v) == "true" || v == "1";
}

bool NoAlternateScreen(const env::Env& env) {
  std::string v = text::ToLower(env.Get("TARVIX_NO_ALTERNATE_SCREEN"));
  return v == "1" || v == "true";
}

HelpEnvironment ProcessHelpEnvironment() {
  return {env::ProcessEnv(), [] { return term::IsTerminal(STDOUT_FILENO); }, TryPager};
}

namespace {
void install(Command& cmd, std::shared_ptr<const HelpEnvironment> environment) {
  command::HelpFunc kept = cmd.GetHelpFunc();
  cmd.SetHelpFunc([kept, environment](Command& c, const Args& args) { help(c, args, kept, *environment); });
}
}  // namespace

void SetHelpFunc(Command& cmd) {
  // Installed on every command at start-up: one environment serves them all.
  static const auto process = std::make_shared<const HelpEnvironment>(ProcessHelpEnvironment());
  install(cmd, process);
}

void SetHelpFunc(Command& cmd, HelpEnvironment environment) {
  install(cmd, std::make_shared<const HelpEnvironment>(std::move(environment)));
}

void SetPagerWarningSink(PagerWarningSink sink) { warningSink() = std::move(sink); }

}  // namespace tarvix::usage
