// One word of a command line the CLI prints for the user to paste into a
// POSIX shell (a hint, a preview, a script line).
#pragma once

#include <string>
#include <string_view>

namespace tarvix::text {

// The word as a POSIX shell reads it back unchanged: '' when empty; as it is
// when it holds only A-Z a-z 0-9 - . / : = @ _ (nothing a shell expands or
// splits); in double quotes when it holds a ' and none of " \ $ ` ! CR LF,
// the characters a shell (or bash's history) still reads inside double
// quotes; otherwise in single quotes, inside which nothing is special, each
// ' written as '"'"'.
std::string ShellQuote(std::string_view word);

// The word in single quotes, each ' written as '\'', plain or not: for a
// script line that quotes every value the same way.
std::string ShellSingleQuote(std::string_view word);

}  // namespace tarvix::text
