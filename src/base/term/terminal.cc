#include "base/term/terminal.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/io/io.h"
#include "base/text/quote.h"

namespace tarvix::term {

bool IsTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

std::string TerminalText(const io::Writer& w, std::string_view text) {
  if (!IsTerminal(w.Fd())) return std::string(text);
  return text::EscapeControls(text);
}

Result<Size> GetSize(int fd) {
  struct winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return io::ErrnoError("get terminal size", errno);
  return Size{ws.ws_col, ws.ws_row};
}

bool ColorDefault(int fd, const env::Env& env) { return IsTerminal(fd) && env.Get("TERM") != "dumb"; }

bool ColorDefault() { return ColorDefault(STDERR_FILENO, *env::ProcessEnv()); }

bool NoColorSet(const env::Env& env) { return !env.Get("NO_COLOR").empty(); }

bool NoColorSet() { return NoColorSet(*env::ProcessEnv()); }

}  // namespace tarvix::term
