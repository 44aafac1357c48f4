// What becomes of a typed answer: "file:<path>" stands for the contents of
// that file, and a typed backslash-n is a line break.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "cli/fs/abspath.h"

namespace tarvix::interactive {

// Makes a typed path absolute ("~" is the home directory).
using PathResolver = std::function<Result<std::string>(const std::string&)>;

// An answer that begins with exactly this names a file, whose contents are
// the value.
inline constexpr std::string_view kFilePrefix = "file:";
bool namesFile(std::string_view answer);

// An answer that names a file gives the whole contents of the file named by
// the rest (blanks around it removed); otherwise every "\n" (backslash, n)
// becomes a line break. Failures to resolve or read the path are returned
// unchanged.
Result<std::string> inputValue(std::string_view answer, const PathResolver& resolve = cli::GetAbsolutePath);

// The default text as a one-line prompt shows it: every line break as "\n".
std::string escapeNewlines(std::string_view text);

}  // namespace tarvix::interactive
