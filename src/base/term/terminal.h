// Terminal facts the CLI bases its output decisions on.
#pragma once

#include <string>
#include <string_view>

#include "base/env/env.h"
#include "base/errors/errors.h"

namespace tarvix::term {

// True when fd refers to a terminal.
bool IsTerminal(int fd);

// Text from elsewhere (a service's value) as a human form (a table, a
// command's readable view, a message) shows it: its control characters but
// tabs and line breaks escaped (text::EscapeControls, the rule of error
// lines too), on a terminal, a pipe or a file alike, since a view piped to
// a pager or kept in a file acts on the terminal that shows it later. The
// CLI's own styling goes around the escaped text. Forms that scripts read
// (JSON, YAML, a JSONPath template's values) keep their bytes; on a terminal
// the result printer escapes them there.
std::string ShownText(std::string_view text);
// The same in place.
void MakeShown(std::string& text);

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
