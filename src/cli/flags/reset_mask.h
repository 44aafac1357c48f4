// Which fields of an update request the user meant to clear: the fields of
// flags given with their empty (default) value or that always reset, and
// explicit paths of --clear-mask.
#pragma once

#include <string>
#include <vector>

#include "base/errors/errors.h"
#include "cli/command/flags.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::flags {

// Annotations the generated update commands put on their flags.
inline constexpr char kAnnotationFieldMask[] = "field_mask";    // the request field's path
inline constexpr char kAnnotationJSONList[] = "json_list";      // ["true"]: value is a JSON list
inline constexpr char kAnnotationForceReset[] = "force_reset";  // ["true"]: given means reset

// The reset mask implied by the flags that were given: a given flag whose
// value equals its default (or a JSON-list flag given as "[]"), or one marked
// force_reset, adds its field_mask path. Every failing flag is reported, the
// causes joined one per line.
Result<mask::MaskPtr> ResetMaskByFlags(const command::FlagSet& flags);

// A reset mask made of explicit field paths; stops at the first bad path
// ("mask path #2 is empty", "parse mask path #1 ("x"): ...").
Result<mask::MaskPtr> ResetMaskByPaths(const std::vector<std::string>& paths);

}  // namespace tarvix::flags
