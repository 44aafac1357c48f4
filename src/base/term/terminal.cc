/*
 * Answers whether a descriptor is a terminal, how large its window is and whether colour is on by
 * default, and escapes control characters for display.
 */
#include "base/term/terminal.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/io/io.h"
#include "base/text/quote.h"

namespace tarvix::term {

bool IsTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

std::string ShownText(std::string_view text) { return text::EscapeControls(text); }

void MakeShown(std::string& text) {
  // When the control-free prefix spans the whole text nothing needs escaping, and the string is
  // left as it is.
  if (text::ControlFreePrefix(text) != text.size()) text = text::EscapeControls(text);
}

Result<Size> GetSize(int fd) {
  struct winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return io::ErrnoError("get terminal size", errno);
  return Size{ws.ws_col, ws.ws_row};
}

// NO_COLOR plays no part here; NoColorSet answers that separately.
bool ColorDefault(int fd, const env::Env& env) { return IsTerminal(fd) && env.Get("TERM") != "dumb"; }

bool ColorDefault() { return ColorDefault(STDERR_FILENO, *env::ProcessEnv()); }

bool NoColorSet(const env::Env& env) { return !env.Get("NO_COLOR").empty(); }

bool NoColorSet() { return NoColorSet(*env::ProcessEnv()); }

}  // namespace tarvix::term
