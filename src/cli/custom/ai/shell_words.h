// Words of a POSIX shell command line: quoting one word so that a shell reads
// it back unchanged, and quoting one argument for the AI service's own
// argument splitting.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::ai {

// One word for a POSIX shell: '' for an empty word; unchanged when it holds
// only A-Z a-z 0-9 - . / : = @ _; in double quotes when that is enough (see
// canDoubleQuoteShellArg); otherwise in single quotes, each ' written as
// '"'"'.
std::string shellQuote(std::string_view word);

// True when the word holds a single quote and none of " \ $ ` ! LF CR, the
// characters that keep a meaning inside double quotes.
bool canDoubleQuoteShellArg(std::string_view word);

// One argument for the service's argument splitting: every backslash and
// double quote escaped with a backslash, the whole in double quotes when it is
// empty or holds a space, tab, CR or LF.
std::string quoteForServerSplit(std::string_view arg);

}  // namespace tarvix::ai
