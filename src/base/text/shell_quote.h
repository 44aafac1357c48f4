// One word of a command line the CLI prints for the user to paste into a
// POSIX shell (a hint, a preview, a script line).
#pragma once

#include <string>
#include <string_view>

namespace tarvix::text {

// The word as a POSIX shell reads it back unchanged: as it is when it holds
// only A-Z a-z 0-9 - . / : = @ _ + % (nothing a shell expands or splits);
// '' when empty; otherwise in single quotes, each ' written as '\''. Inside
// single quotes nothing is special, so $, `, \, !, blanks, line breaks and
// non-ASCII text all stay literal.
std::string ShellQuote(std::string_view word);

// The word in single quotes, each ' written as '\'', plain or not: for a
// script line that quotes every value the same way.
std::string ShellSingleQuote(std::string_view word);

}  // namespace tarvix::text
