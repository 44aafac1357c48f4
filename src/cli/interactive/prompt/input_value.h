// What becomes of a typed answer: "file:<path>" stands for the contents of
// that file, and a typed backslash-n is a line break.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::interactive {

// Makes a typed path absolute: a leading "~" is the home directory.
using PathResolver = std::function<Result<std::string>(std::string_view)>;

// A path that begins with "~" gets that "~" replaced by the home directory
// and stays otherwise as it is (no home directory: an internal error); any
// other path is made absolute against the working directory and cleaned
// (failure: a bad-input error).
Result<std::string> AbsolutePath(std::string_view path);

// An answer of at least five characters that begins with exactly "file:"
// gives the whole contents of the file named by the rest (blanks around it
// removed); otherwise every "\n" (backslash, n) becomes a line break.
Result<std::string> inputValue(std::string_view answer, const PathResolver& resolve = AbsolutePath);

// s without the white space around it.
std::string trimSpace(std::string_view s);

// The default text as a one-line prompt shows it: every line break as "\n".
std::string escapeNewlines(std::string_view text);

}  // namespace tarvix::interactive
