// Words of a POSIX shell command line: joining words (text::ShellQuote quotes
// one) so that a shell reads them back unchanged, quoting one argument for
// the AI service's own argument splitting, and splitting a stored command text into its words the way a
// shell would, without expanding anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::ai {

// One word of a suggested command line: a raw word carries its own quoting
// (such as a reference to an environment variable) and is written as it is.
struct shellArg {
  std::string value;
  bool raw = false;
};

// The words joined by single blanks, each word not raw through text::ShellQuote.
std::string shellJoin(const std::vector<shellArg>& words);

// One argument for the service's argument splitting: every backslash and
// double quote escaped with a backslash, the whole in double quotes when it is
// empty or holds a space, tab, CR or LF.
std::string quoteForServerSplit(std::string_view arg);

// A Unicode letter, a Unicode decimal digit or "_".
bool isRerunbenchWordRune(char32_t r);

// The words of a command text as a POSIX shell splits them with expansions
// off: blanks (space, tab, CR, LF) separate words; a backslash outside single
// quotes takes the next character literally; single and double quotes group
// and are dropped; adjacent parts join into one word and an empty quoted part
// alone is an empty word. One departure from a shell: a single quote between
// two word characters (don't) is an apostrophe, not a quote, so commands
// written for humans survive. Errors: "unterminated escape", "unterminated
// single quote", "unterminated double quote".
Result<std::vector<std::string>> splitRerunbenchArgs(std::string_view text);

// The words of a command text as a POSIX shell splits them with expansions
// off, without the apostrophe departure: inside double quotes a backslash
// stays literal unless it precedes $ ` " \ or a line break. Same errors.
Result<std::vector<std::string>> splitShellWords(std::string_view text);

}  // namespace tarvix::ai
