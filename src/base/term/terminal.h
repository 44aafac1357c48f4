// Terminal facts the CLI bases its output decisions on.
#pragma once

#include <string>
#include <string_view>

#include "base/env/env.h"
#include "base/errors/errors.h"

namespace tarvix::io {
class Writer;
}  // namespace tarvix::io

namespace tarvix::term {

// True when fd refers to a terminal.
bool IsTerminal(int fd);

// Text as it may go to w: with its control characters escaped
// (text::EscapeControls) when w writes to a terminal, where they would act;
// unchanged otherwise, so a pipe or a file gets the exact bytes. Every path
// that shows text from a server on a terminal goes through here.
std::string TerminalText(const io::Writer& w, std::string_view text);

struct Size {
  int cols = 0;
  int rows = 0;
};
// The window size of the terminal on fd; an error when fd is not a terminal.
Result<Size> GetSize(int fd);

// The default of colour output: fd is a terminal and TERM is not exactly
// "dumb" (an unset TERM does not turn colour off).
bool ColorDefault(int fd, const env::Env& env);
// The same for standard error and the process environment.
bool ColorDefault();

// True when NO_COLOR is set to a non-empty value (the convention: present
// and not empty turns colour off).
bool NoColorSet(const env::Env& env);
bool NoColorSet();

}  // namespace tarvix::term
