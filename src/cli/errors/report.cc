/*
 * Composes the closing error message, prints it in red, adds hints for configuration errors and
 * returns the exit status. processError is the entry: it takes the cause out of an authentication
 * error, joins prefix, message, token hint and call information into one quoted text, and writes
 * that before processConfigError writes its hints. The status is worked out from the error as it
 * was passed in, not from the cause. Nothing is kept between calls; what the steps share arrives
 * through ReportOptions.
 */
#include "cli/errors/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "base/term/color.h"
#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"
#include "cli/output/print/print.h"
#include "sdk/auth/errors/errors.h"
#include "sdk/config/errors/errors.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"
#include "sdk/status/status.h"

namespace tarvix::clierrors {
namespace {

constexpr const char* kProgramName = "tarvix";
constexpr const char* kTokenEnv = "TARVIX_IAM_TOKEN";

// A reader set in opts is the sole source: when it returns nothing, the process environment is not
// tried. A variable set to an empty string comes back as an empty string, not as nothing, so
// processError tests for both.
std::optional<std::string> lookupEnv(const ReportOptions& opts, const std::string& name) {
  if (opts.lookupEnv) return opts.lookupEnv(name);
  if (const char* v = std::getenv(name.c_str())) return std::string(v);
  return std::nullopt;
}

// Errors of these kinds are the user's or the CLI's own doing; the IDs of
// the calls made would only mislead.
bool hasCallUnrelatedKind(const Error& err) {
  // The match also reaches wrapped errors, so an InternalError wrapped with "load" still counts.
  return errors::As<BadInputError>(err) || errors::As<InvalidArgumentError>(err) ||
         errors::As<InternalError>(err) || errors::As<CancelledByUserError>(err) ||
         errors::As<ConnectionError>(err) || errors::As<JobExitError>(err);
}

// Earlier IDs as previousIDs writes them, each ID the server's.
errors::QuotedText quotedIDs(const std::vector<std::string>& ids) {
  // With five or more IDs the four indices are distinct and in range, and at least one ID gives
  // way to the dots: a, b, c, d, e becomes "a, b, ..., d, e". An empty list goes on to the loop
  // and gives empty text.
  if (ids.size() >= 5) return errors::QuoteInto("{}, {}, ..., {}, {}", {ids[0], ids[1], ids[ids.size() - 2], ids.back()});
  errors::QuotedText out;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out.Add(", ");
    out.Quote(ids[i]);
  }
  return out;
}

// The IDs the service answered the calls with, each quoted.
errors::QuotedText callInformation(const headers::Container* container, const std::string& wholeText) {
  if (container == nullptr) return {};
  std::vector<headers::Headers> records;
  for (auto& h : container->GetHeaders()) {
    // Dropping blank records first makes records.back() the latest call that has something to
    // show, even when a blank one was recorded after it.
    if (!h.RequestID.empty() || !h.TraceID.empty() || !h.TraceURL.empty()) records.push_back(std::move(h));
  }
  if (records.empty()) return {};

  const headers::Headers& last = records.back();
  errors::QuotedText out;
  out.Add(
      "\n\nThis issue may be linked to API request calls."
      " The following information may be helpful while debugging the issue:");
  // A message that already contains the ID, such as one ending in "request = r9", makes this line
  // redundant; the trace lines are printed regardless.
  if (!last.RequestID.empty() && wholeText.find(last.RequestID) == std::string::npos) {
    out.Add("\n  Request ID: ").Quote(last.RequestID);
  }
  if (!last.TraceID.empty()) out.Add("\n  Trace ID: ").Quote(last.TraceID);
  if (!last.TraceURL.empty()) out.Add("\n  Trace URL: ").Quote(last.TraceURL);

  std::vector<std::string> requestIDs, traceIDs;
  // Only IDs equal to the last record's are skipped; repeats among the earlier records stay. For
  // (none, T), (r1, T), (r2, T2) the lists are "r1" and "T, T".
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    const auto& h = records[i];
    if (!h.RequestID.empty() && h.RequestID != last.RequestID) requestIDs.push_back(h.RequestID);
    if (!h.TraceID.empty() && h.TraceID != last.TraceID) traceIDs.push_back(h.TraceID);
  }
  if (!requestIDs.empty()) out.Add("\n  Previous Request IDs: ").Add(quotedIDs(requestIDs));
  if (!traceIDs.empty()) out.Add("\n  Previous Trace IDs: ").Add(quotedIDs(traceIDs));
  return out;
}

}  // namespace

std::string previousIDs(const std::vector<std::string>& ids) { return quotedIDs(ids).text; }

namespace {

// The hints that name the profile commands.
void profileCommandHints(const ReportOptions& opts, const Error& err) {
  // The leading space belongs to the value, so an empty flag leaves no gap: with dev and p the
  // command reads "tarvix profile create dev --config=p".
  const std::string profilePart = opts.profileFlag.empty() ? "" : " " + opts.profileFlag;
  const std::string configPart = opts.configFlag.empty() ? "" : " --config=" + opts.configFlag;

  if (errors::As<config::MissingConfigError>(err)) {
    output::PrintWarn(*opts.errOut, opts.color,
                      fmt::format("To configure {0}, run:\n\t$ {0} profile create{1}{2}", kProgramName,
                                  profilePart, configPart));
  }
  if (const auto* getProfile = errors::As<config::GetProfileError>(err)) {
    std::string text =
        fmt::format("You can create a new profile:\n\t$ {} profile create{}{}", kProgramName, profilePart, configPart);
    std::vector<std::string> names = getProfile->AvailableProfiles();
    // Without names the "activate" part is left out entirely rather than printed with nothing
    // below it.
    if (!names.empty()) {
      std::sort(names.begin(), names.end());
      text += "\nor activate an existing one:";
      for (const auto& name : names) {
        text += fmt::format("\n\t$ {} profile activate {}{}", kProgramName, name, configPart);
      }
    }
    output::PrintWarn(*opts.errOut, opts.color, text);
  }
}

// The same hints for a build without the profile commands: the profiles
// file is written by hand.
void profilesFileHints(const ReportOptions& opts, const Error& err) {
  const std::string file = opts.configFlag.empty() ? "~/.tarvix/config.yaml" : opts.configFlag;
  const std::string profile = opts.profileFlag.empty() ? "a profile" : "the profile " + opts.profileFlag;
  constexpr const char* kFormat = "docs/credentials.md shows the file's format";

  if (errors::As<config::MissingConfigError>(err)) {
    output::PrintWarn(*opts.errOut, opts.color,
                      fmt::format("To configure {}, write {} into {} by hand;\n{}.", kProgramName, profile, file, kFormat));
  }
  if (const auto* getProfile = errors::As<config::GetProfileError>(err)) {
    std::string text = fmt::format("You can add {} to {} by hand ({})", profile, file, kFormat);
    std::vector<std::string> names = getProfile->AvailableProfiles();
    if (!names.empty()) {
      std::sort(names.begin(), names.end());
      text += "\nor choose an existing one with --profile:";
      for (const auto& name : names) text += "\n\t" + name;
    }
    output::PrintWarn(*opts.errOut, opts.color, text);
  }
}

}  // namespace

void processConfigError(const ReportOptions& opts, const Error& err) {
  // Both helpers dereference errOut, so this check must come before either is called.
  if (!opts.errOut) return;
  if (opts.profileCommands) {
    profileCommandHints(opts, err);
  } else {
    profilesFileHints(opts, err);
  }
}

Error processUnknownCommandError(const Error& err) {
  // Only the start of the message counts, so the same words after a prefix added by wrapping do
  // not match.
  if (err.Message().starts_with("unknown command")) return NewBadInputError(err);
  return err;
}

int processError(const ReportOptions& opts, const headers::Container* container, const Error& err) {
  if (!err) return 0;

  // An authentication failure hides its cause from unwrapping; the message,
  // the token hint and the call information go by that cause.
  Error cause = err;
  if (const auto* authErr = errors::As<auth::Error>(err)) cause = authErr->Cause();

  // The report knows where it quotes the server's texts (its message, each
  // violation, the IDs), so that a value the server cut short at the end of
  // one is hidden whatever the report writes after it.
  const errors::QuotedText whole = err.QuotedMessage();
  errors::QuotedText text;
  text.Add(opts.errPrefix).Add(" ");
  std::optional<errors::QuotedText> formatted;
  // The formatter is given the cause, while the fall-back text comes from err as a whole.
  if (opts.formatError) formatted = opts.formatError(cause);
  text.Add(formatted ? *formatted : whole);

  if (status::CodeFromError(cause) == status::Code::Unauthenticated) {
    const auto token = lookupEnv(opts, kTokenEnv);
    if (token && !token->empty()) {
      text.Add(fmt::format("\n\nThe {} environment variable likely contains an expired token.", kTokenEnv));
      text.Add(fmt::format(
          "\nTry starting a new terminal session or unsetting the variable (unset {}) in the current session.",
          kTokenEnv));
    }
  }

  if (!hasCallUnrelatedKind(cause)) text.Add(callInformation(container, whole.text));

  if (opts.errOut) {
    tokensanitizer::FixedText line;
    line.Add(text);
    output::PrintColoredLine(*opts.errOut, opts.color, term::Color::kRed, line);
  }
  processConfigError(opts, err);
  // An authentication error around bad input therefore exits with 7, though its call information
  // was left out because of the bad-input cause.
  return ExitCode(processUnknownCommandError(err));
}

}  // namespace tarvix::clierrors
