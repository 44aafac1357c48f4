// Whether an update command patches the given fields or replaces the whole
// resource, decided by --patch, --full and the presence of an input document.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "cli/command/flags.h"

namespace tarvix::flags {

using UpdateMode = std::string;
inline constexpr std::string_view kUpdateModePatch = "patch";  // only the given fields, resets by mask
inline constexpr std::string_view kUpdateModeFull = "full";    // the request replaces the state

// An explicit --patch or --full decides; without them an input document
// (the positional input text, or a file given by the global --file) means
// "full", and its absence "patch". Both flags given with the same state is
// an invalid argument; a missing flag an internal error.
Result<UpdateMode> GetUpdateMode(const command::Flag* patch, const command::Flag* full, std::string_view input);

}  // namespace tarvix::flags
