/*
 * Counts recent commands in a small YAML file and prints an invitation to give feedback once there
 * are enough of them. PrepareContextIn runs first: it records the command and, when the invitation
 * is due, puts a CommandRun into the context it returns. MaybePrintIn prints only with such a
 * context and then saves the print time, which starts the pause and empties the count.
 * MaybePrintUntrackedIn needs no CommandRun and leaves the file unchanged. The variants without
 * "In" supply the current surroundings.
 */
#include "cli/feedback/suggestion.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "base/env/env.h"
#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/path.h"
#include "base/term/color.h"
#include "base/text/strings.h"
#include "base/yaml/document.h"
#include "base/yaml/emit.h"
#include "cli/output/printer/terminal.h"
#include "cli/globalflags/globalflags.h"
#include "sdk/config/paths/paths.h"

namespace tarvix::feedback {

namespace {

constexpr const char* kDefaultFeedbackURL = "https://tarvix.cloud/cli/feedback";
constexpr auto kPause = std::chrono::seconds(518400);  // 6 days
constexpr auto kWindow = std::chrono::hours(24);

// Present in a context when this run may print the invitation.
struct CommandRun {
  // Held from the check of printed through the output to the setting of it, so that two callers
  // sharing the run cannot both print.
  std::mutex mu;
  bool printed = false;
};
// The context holds a shared pointer, so contexts that carry the same run see the same printed
// flag.
const ContextKey<std::shared_ptr<CommandRun>> kCommandRunKey;

std::shared_ptr<CommandRun> commandRunFrom(const Context& ctx) {
  const auto* run = ctx.Value(kCommandRunKey);
  return run == nullptr ? nullptr : *run;
}

void logDebug(const log::Logger* logger, log::Message message, const Error& err) {
  if (logger != nullptr && err) logger->Debug(message, log::Err(err));
}

// The surroundings and the run's flag are checked first, so the file is not read when the answer
// is already no. The pause is not considered here; PrepareContextIn checks it.
std::pair<State, bool> getStateAndCanPrint(const Context& ctx, const log::Logger* logger, const Surroundings& s) {
  if (!s.interactive || s.ci || s.noProgress) return {State{}, false};
  auto run = commandRunFrom(ctx);
  if (run && run->printed) return {State{}, false};
  auto state = ReadStateOrDefault();
  if (!state.ok()) {
    logDebug(logger, "read feedback suggestion state before print failed", state.error());
    return {State{}, true};
  }
  return {*state, !state->Disabled};
}

void printSuggestion(io::Writer* stream, bool color) {
  // Keeps the standard error writer alive while the raw pointer is in use.
  std::shared_ptr<io::Writer> fallback;
  if (stream == nullptr) {
    fallback = io::Stderr();
    stream = fallback.get();
  }
  std::string out = "\n";
  out += term::Colorize("Help us improve the Tarvix CLI: share feedback, bugs, or missing features: ",
                        term::Color::kYellow, color);
  out += term::Colorize(FeedbackFormURL(), term::Color::kBlue, color);
  out += "\n";
  out += "To hide this message, run: ";
  out += term::Colorize("$ tarvix feedback disable\n\n", term::Color::kCyan, color);
  (void)stream->Write(out);  // best effort, like the other notices
}

Result<text::TimePoint> parseTime(const yamldoc::Node& node, std::string_view name) {
  if (!node.IsScalar()) return errors::New(fmt::format("feedback suggestion state: {} is not a timestamp", name));
  return text::ParseRFC3339(node.Text());
}

}  // namespace

std::string FeedbackFormURL() {
  auto value = env::ProcessEnv()->Get(kFeedbackURLEnv);
  return value.empty() ? kDefaultFeedbackURL : value;
}

Surroundings CurrentSurroundings() {
  Surroundings s;
  s.interactive = output::IsInputOutputTerminal();
  auto processEnv = env::ProcessEnv();
  s.ci = output::IsCIWithLookup([&](std::string_view name) { return processEnv->Lookup(name); });
  s.noProgress = cli::GlobalFlags().NoProgress;
  s.color = cli::GlobalFlags().Color;
  // Taken once, so that the window, the pause and the saved timestamps all work from the same
  // instant.
  s.now = std::chrono::system_clock::now();
  return s;
}

Result<std::string> StateFilePath() {
  auto dir = config::GetAbsoluteDefaultConfigDir();
  if (!dir.ok()) return dir.error();
  return fs::Join(*dir, ".feedback_suggestion.yaml");
}

Result<State> ReadState() {
  auto path = StateFilePath();
  if (!path.ok()) return path.error();
  auto data = fs::ReadRegularFile(*path, kStateFileSizeLimit);
  if (!data.ok()) return data.error();
  State state;
  // WriteState stores a default state as an empty file, and here that becomes the default state
  // again.
  if (text::TrimSpace(*data).empty()) return state;
  auto loaded = yamldoc::LoadDocument(*data, yamldoc::kStateFileLimits);
  if (!loaded.ok()) return errors::Wrap(loaded.error(), "feedback suggestion state");
  const yamldoc::Node& root = *loaded;
  if (!root.IsMapping()) return errors::New("feedback suggestion state: not a mapping");
  // A repeated key is an error before any lookup, so neither of its values is picked silently.
  if (Error twice = yamldoc::CheckUniqueKeys(root)) return errors::Wrap(twice, "feedback suggestion state");
  if (const yamldoc::Node* n = root.Find("disabled")) {
    const std::optional<bool> disabled = yamldoc::BoolOf(*n);
    if (!disabled) return errors::New("feedback suggestion state: disabled is not a boolean");
    state.Disabled = *disabled;
  }
  if (const yamldoc::Node* n = root.Find("last_printed_at")) {
    auto t = parseTime(*n, "last_printed_at");
    if (!t.ok()) return t.error();
    state.LastPrintedAt = *t;
  }
  if (const yamldoc::Node* n = root.Find("accepted_command_at")) {
    if (!n->IsSequence() && !n->IsNull()) return errors::New("feedback suggestion state: accepted_command_at is not a list");
    for (const yamldoc::Node& item : n->Items()) {
      auto t = parseTime(item, "accepted_command_at");
      if (!t.ok()) return t.error();
      state.AcceptedCommandAt.push_back(*t);
    }
  }
  return state;
}

Result<State> ReadStateOrDefault() {
  auto state = ReadState();
  // Only a file that does not exist counts as a default state; a malformed or unreadable one
  // remains an error for the caller.
  if (!state.ok() && io::IsNotExist(state.error())) return State{};
  return state;
}

Error WriteState(bool disabled, text::TimePoint lastPrintedAt, const std::vector<text::TimePoint>& accepted) {
  auto dir = config::GetAbsoluteDefaultConfigDir();
  if (!dir.ok()) return dir.error();
  TARVIX_RETURN_IF_ERROR(fs::MkdirAll(*dir, 0755));
  // Nothing to keep is an empty file.
  std::string data;
  // TimePoint{} means that nothing was printed yet. Fields at their defaults are left out, and
  // ReadState gives them the same defaults again.
  if (disabled || lastPrintedAt != text::TimePoint{} || !accepted.empty()) {
    yamldoc::Writer out;
    out.BeginMapping();
    if (disabled) {
      out.String("disabled");
      out.Plain("true");
    }
    if (lastPrintedAt != text::TimePoint{}) {
      out.String("last_printed_at");
      out.String(text::FormatRFC3339NanoLocal(lastPrintedAt));
    }
    if (!accepted.empty()) {
      out.String("accepted_command_at");
      out.BeginSequence();
      for (const auto& t : accepted) out.String(text::FormatRFC3339NanoLocal(t));
      out.EndSequence();
    }
    out.EndMapping();
    auto written = out.Finish();
    if (!written.ok()) return written.error();
    data = std::move(*written);
  }
  // The size limit is the one ReadState passes when it loads the file.
  return fs::WriteFileAtomic(fs::Join(*dir, ".feedback_suggestion.yaml"), data,
                             fs::WriteOptions{.mode = 0644, .sizeLimit = kStateFileSizeLimit});
}

Context PrepareContext(const Context& ctx, const log::Logger* logger) {
  return PrepareContextIn(ctx, logger, CurrentSurroundings());
}

Context PrepareContextIn(const Context& ctx, const log::Logger* logger, const Surroundings& s) {
  auto [state, canPrint] = getStateAndCanPrint(ctx, logger, s);
  if (!canPrint) return ctx;
  const text::TimePoint now = s.now;
  // Returning before the write means that commands run during the pause are not counted. Five days
  // after a print this returns; after exactly six days it goes on.
  if (state.LastPrintedAt != text::TimePoint{} && now - state.LastPrintedAt < kPause) return ctx;

  std::vector<text::TimePoint> accepted;
  for (const auto& t : state.AcceptedCommandAt) {
    // An entry exactly 24 hours old still counts. Entries dropped here also vanish from the file
    // with the write below.
    if (t >= now - kWindow) accepted.push_back(t);
  }
  accepted.push_back(now);
  if (Error err = WriteState(state.Disabled, state.LastPrintedAt, accepted)) {
    logDebug(logger, "write feedback suggestion state failed", err);
    return ctx;
  }
  // accepted includes the present command, so the third within 24 hours qualifies: two stored
  // entries plus now make three.
  if (accepted.size() > 2) return ctx.WithValue(kCommandRunKey, std::make_shared<CommandRun>());
  return ctx;
}

void MaybePrint(const Context& ctx, const log::Logger* logger, io::Writer* stream) {
  MaybePrintIn(ctx, logger, stream, CurrentSurroundings());
}

void MaybePrintIn(const Context& ctx, const log::Logger* logger, io::Writer* stream, const Surroundings& s) {
  auto run = commandRunFrom(ctx);
  if (!run) return;
  std::lock_guard<std::mutex> lock(run->mu);
  // The state is read again, so a "disabled" saved since PrepareContextIn still stops the message.
  auto [state, canPrint] = getStateAndCanPrint(ctx, logger, s);
  if (!canPrint) return;
  printSuggestion(stream, s.color);
  run->printed = true;
  // MarkPrintedAt runs as an argument, so the state is saved even without a logger. printed is
  // already set, so a failed save cannot lead to a second print through this CommandRun.
  logDebug(logger, "write feedback suggestion print state failed", MarkPrintedAt(s.now));
}

void MaybePrintUntracked(const Context& ctx, const log::Logger* logger, io::Writer* stream) {
  MaybePrintUntrackedIn(ctx, logger, stream, CurrentSurroundings());
}

void MaybePrintUntrackedIn(const Context& ctx, const log::Logger* logger, io::Writer* stream,
                           const Surroundings& s) {
  auto run = commandRunFrom(ctx);
  std::unique_lock<std::mutex> lock;
  // Without a run there is no shared flag to guard, and the empty unique_lock has nothing to
  // release.
  if (run) lock = std::unique_lock<std::mutex>(run->mu);
  auto [state, canPrint] = getStateAndCanPrint(ctx, logger, s);
  if (!canPrint) return;
  printSuggestion(stream, s.color);
  if (run) run->printed = true;
}

Error MarkPrinted() { return MarkPrintedAt(std::chrono::system_clock::now()); }

Error MarkPrintedAt(text::TimePoint now) {
  auto state = ReadStateOrDefault();
  if (!state.ok()) return state.error();
  // Passing an empty list starts the count anew, so three further commands are needed once the
  // pause is over; the disabled setting is carried over.
  return WriteState(state->Disabled, now, {});
}

}  // namespace tarvix::feedback
