// Finding a program the way a shell does, for starting helper tools.
#pragma once

#include <string>
#include <string_view>

#include "base/env/env.h"
#include "base/errors/errors.h"

namespace tarvix::fs {

// A name with a slash is checked directly; otherwise each directory of PATH
// is tried in order (an empty entry means the working directory) and the
// first regular executable file wins. Errors read `exec: "name": ...`:
// "executable file not found in $PATH" (errors::Is with ExecNotFound()), the
// reason a named file cannot run, or, when the match was found through a
// relative PATH entry, "cannot run executable found relative to current
// directory" (errors::Is with ExecRelative()) - running it would let the
// current directory decide which program runs.
Result<std::string> LookPath(std::string_view name, const env::Env& env);
Result<std::string> LookPath(std::string_view name);

const Error& ExecNotFound();
const Error& ExecRelative();

}  // namespace tarvix::fs
