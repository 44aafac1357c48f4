#include "cli/interactive/operationwait/options.h"

#include <unistd.h>

#include "base/text/quote.h"
#include "cli/globalflags/globalflags.h"
#include "sdk/proto/tokensanitizer/text_sanitizer.h"

namespace tarvix::operationwait {

const std::vector<std::string>& spinnerFrames() {
  static const std::vector<std::string> frames = {"⠈⠁", "⠈⠑", "⠈⠱", "⠈⡱", "⢀⡱", "⢄⡱", "⢄⡱", "⢆⡱",
                                                  "⢎⡱", "⢎⡰", "⢎⡠", "⢎⡀", "⢎⠁", "⠎⠁", "⠊⠁"};
  return frames;
}

ColorStyles defaultColorStyles() {
  return ColorStyles{Style{{32}}, Style{{33}}, Style{{33}}, Style{{32}}};
}

void normalizeColorStyles(ColorStyles& styles) {
  ColorStyles d = defaultColorStyles();
  if (!styles.ProgressFinished) styles.ProgressFinished = d.ProgressFinished;
  if (!styles.Progress) styles.Progress = d.Progress;
  if (!styles.Spinner) styles.Spinner = d.Spinner;
  if (!styles.Tick) styles.Tick = d.Tick;
}

ResolvedOptions resolveOptions(const WaitOptions& opts, const std::shared_ptr<log::Logger>& contextLogger) {
  // The view is for a person watching standard output, whatever stream it
  // is finally written to.
  bool stdoutTerminal = opts.stdoutIsTerminal ? *opts.stdoutIsTerminal : term::IsTerminal(STDOUT_FILENO);
  bool progress = opts.progressEnabled ? *opts.progressEnabled : !cli::GlobalFlags().NoProgress;
  ResolvedOptions r;
  r.writer = opts.writer ? opts.writer : io::Stdout();
  r.logger = opts.logger ? opts.logger : contextLogger;
  r.interactive = opts.interactive.value_or(stdoutTerminal) && progress;
  r.line.colorAvailable = opts.color.value_or(stdoutTerminal);
  normalizeColorStyles(r.line.colorStyles);
  r.line.spinnerFrames = spinnerFrames();
  r.line.ellipsis = std::string(kEllipsis);
  r.line.finishedTickmark = std::string(kFinishedTickmark);
  r.line.padLineSymbol = std::string(kPadLineSymbol);
  r.progressBarFrames = std::string(kProgressBarFrames);
  if (opts.keyFd) {
    r.keyFd = *opts.keyFd;
  } else if (term::IsTerminal(STDIN_FILENO)) {
    r.keyFd = STDIN_FILENO;
  }
  r.size = opts.size;
  return r;
}

std::string sanitizeDescription(std::string_view description, std::string_view ellipsis) {
  // The server's description may quote a secret the process holds. It is
  // hidden before the line is cut at its end or at the terminal's width,
  // which would leave a part of it that no search finds.
  const std::string hidden = tokensanitizer::HideSecrets(description);
  std::string s;
  s.reserve(hidden.size());
  for (char c : hidden) {
    if (c != '\r') s += c;
  }
  size_t lf = s.find('\n');
  // The view is drawn on a terminal: the server's text must not steer it.
  if (lf == std::string::npos) return text::EscapeControls(s);
  return text::EscapeControls(s.substr(0, lf)) + std::string(ellipsis);
}

}  // namespace tarvix::operationwait
