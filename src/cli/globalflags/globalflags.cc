/*
 * Ties the process-wide flag values to the root command and answers the colour questions derived
 * from them. BindFlags hands the flag set pointers into the block that GlobalFlags() returns, so
 * parsing writes there directly and readers need no copying step. Values read before parsing are
 * therefore just defaults. ColorEnabled combines the parsed --color with the environment, while
 * DefaultColor supplies that flag's starting value.
 */
#include "cli/globalflags/globalflags.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/io/io.h"
#include "base/term/terminal.h"
#include "base/text/quote.h"
#include "base/text/duration.h"
#include "base/text/strings.h"
#include "cli/completion/completion.h"
#include "cli/output/format/outputformat.h"

namespace tarvix::cli {

// The block is built on the first call and the same object is returned from then on, so the
// addresses given to the flag set stay valid. Its fields have no lock.
GlobalFlagValues& GlobalFlags() {
  static GlobalFlagValues values;
  return values;
}

std::atomic<bool>& NoLogFile() {
  static std::atomic<bool> flag{false};
  return flag;
}

bool DefaultColor() {
  // An unset TERM does not count as dumb: a terminal without it still starts with colour on.
  const char* t = std::getenv("TERM");
  return term::IsTerminal(STDERR_FILENO) && !(t != nullptr && std::strcmp(t, "dumb") == 0);
}

bool ColorEnabled() {
  // Read on each call, and it wins even over an explicit --color=true.
  const char* noColor = std::getenv("NO_COLOR");
  return GlobalFlags().Color && !(noColor != nullptr && *noColor != '\0');
}

namespace {

// Parse targets for --schema and --help, which have no field in GlobalFlagValues.
bool schemaValue = false;
bool helpValue = false;

// An error here ends the process at start-up instead of leaving a flag without its completion.
void mustRegister(command::Command& root, const char* name, command::CompletionFunc fn) {
  Error err = root.RegisterFlagCompletionFunc(name, std::move(fn));
  if (err) {
    (void)io::Stderr()->Write("register flag completion for " + text::Quote(name) + " flag: " + err.Message() + "\n");
    std::abort();
  }
}

}  // namespace

void BindFlags(command::Command& root) {
  GlobalFlagValues& g = GlobalFlags();
  // Like every other global flag, the format starts from its default on
  // each binding; a value parsed for an earlier root does not carry over.
  g.Format = std::make_shared<OutputFormat>();
  command::FlagSet& pf = root.PersistentFlags();

  pf.BoolVar(&schemaValue, "schema", "", false, "Show the input schema for the command.");
  pf.BoolVar(&helpValue, "help", "h", false, "Show this message.");
  pf.BoolVar(&g.Debug, "debug", "", false,
             "Write debug logs to stderr. Commands save debug logs in the config directory under logs/, "
             "except help and shell completion.");
  pf.BoolVar(&g.NoCheckUpdate, "no-check-update", "", false, "Suppress check for updates.");
  pf.BoolVar(&g.NoProgress, "no-progress", "", false, "Suppress progress indicators and spinners.");
  pf.BoolVar(&g.Insecure, "insecure", "", false, "Disable transport security.");
  pf.BoolVar(&g.NoBrowser, "no-browser", "", false, "Do not open browser automatically on auth.");
  pf.StringVar(&g.ImpersonateServiceAccountID, "impersonate-service-account-id", "I", "",
               "Impersonate into the service account and use its token for a command");
  // The durations in these three calls appear both as default and in the help text, and again as
  // initialisers in GlobalFlagValues, so they have to change together.
  pf.DurationVar(&g.Timeout, "timeout", "", std::chrono::seconds(60),
                 fmt::format("Set the timeout for the main request, default is {}.",
                             text::FormatDuration(std::chrono::seconds(60))));
  pf.DurationVar(&g.AuthTimeout, "auth-timeout", "", std::chrono::minutes(15),
                 fmt::format("Set the timeout for the request including authentication process, default is {}.",
                             text::FormatDuration(std::chrono::minutes(15))));
  pf.DurationVar(&g.PerRetryTimeout, "per-retry-timeout", "", std::chrono::seconds(20),
                 fmt::format("Set the timeout for each retry attempt, default is {}.",
                             text::FormatDuration(std::chrono::seconds(20))));
  // This counts attempts, not repeats: 3 attempts of 20 seconds add up to the 60-second default of
  // --timeout.
  pf.UintVar(&g.Retries, "retries", "", 3,
             fmt::format("Set the number of retry attempts, 1 is disable retries, default is {}.", 3));
  pf.StringVar(&g.ConfigPath, "config", "c", "", "Provide path to config file.")->localPath = true;
  pf.StringVar(&g.Profile, "profile", "p", "", "Set a profile for interacting with the cloud.");
  pf.StringVar(&g.File, "file", "f", "", "Input file. For 'update' commands automatically set --full=true.")
      ->localPath = true;
  // The terminal and TERM are checked once, at binding; a --color on the command line replaces the
  // answer.
  pf.BoolVar(&g.Color, "color", "", DefaultColor(), "Enable colored output.");
  // The flag shares the instance created above, so a parsed format reaches readers of g.Format.
  // Replacing g.Format after this line would cut that link.
  pf.Var(g.Format, "format", "", FormatFlagUsage(PossibleValues()));

  RegisterFileAutocompletion(root, "config");
  RegisterFileAutocompletion(root, "file");
  // Completions are attached by flag name, so a flag renamed above has to be renamed here too.
  mustRegister(root, "profile", ProfilesArgsFunction);
  mustRegister(root, "format", [](command::Command&, const command::Args&, const std::string&) {
    // The formats are a closed set, so the directive keeps the shell from offering file names as
    // well.
    return std::make_pair(PossibleValuesSet(), static_cast<int>(command::ShellCompDirectiveNoFileComp));
  });
}

}  // namespace tarvix::cli
