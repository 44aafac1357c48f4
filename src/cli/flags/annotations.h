// Flag documentation annotations (required flags, mutually exclusive
// groups) for help and the documentation renderers, and queries over parsed
// flags. The annotations document; they enforce nothing at run time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command/flags.h"

namespace tarvix::flags {

inline constexpr char kAnnotationRequiredFlag[] = "tarvix_annotation_required_flag";
inline constexpr char kAnnotationMutuallyExclusiveFlag[] = "tarvix_annotation_mutually_exclusive_flag";

// Marks every named flag as required; a missing flag stops start-up.
void DocumentRequired(command::FlagSet& flags, const std::vector<std::string>& names);

// Lists on each member of the group the other members' names (each once,
// added to the lists of earlier groups). A group of fewer than two or a
// missing flag stops start-up.
void DocumentMutuallyExclusive(command::FlagSet& flags, const std::vector<std::string>& names);

// Whether at least one flag of the set was given or set by the program.
bool HasChanged(const command::FlagSet& flags);

// Whether exactly one of the named flags was given; a name without a flag
// counts as not given.
bool ExactlyOneFlagChanged(const std::vector<std::string>& names, const command::FlagSet& flags);

// Sets the annotation on every flag of the set.
void SetAnnotationToAllFlags(command::FlagSet& flags, const std::string& key,
                             const std::vector<std::string>& values);

}  // namespace tarvix::flags
