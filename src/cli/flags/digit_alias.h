// The hidden second spelling of names with digits. Older releases split a
// run of digits from the letters around it as a word of its own
// ("ipv-4-private-pools", "k-8-s-release"); today's names keep them joined
// ("ipv4-private-pools", "k8s-release"). Commands accept the older form as a
// hidden alias, so scripts written against it keep working.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace tarvix::flags {

// The name with a hyphen at every boundary between a letter and a digit
// that has none yet: "ipv4-private" gives "ipv-4-private", "k8s-release"
// gives "k-8-s-release". A name without such a boundary comes back as it is.
std::string DigitSplitName(std::string_view name);

// The process-wide switch that turns the alias normalisers of the generated
// commands off, so that every name passes as typed. The documentation
// generator holds it while it lists the commands, to show each alias apart
// from the flag it names. One switch under both of its names.
extern std::atomic<bool> flagAliasNormalizationOff;
inline std::atomic<bool>& DisableFlagNormalization = flagAliasNormalizationOff;

}  // namespace tarvix::flags
