// Edit distance between words, for "did you mean" suggestions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::editdistance {

// The Levenshtein distance between a and b counted in Unicode code points:
// each insertion, deletion and substitution costs 1. Invalid UTF-8 bytes
// count as U+FFFD each.
size_t Levenshtein(std::string_view a, std::string_view b);

// The names a mistyped word may have meant, the one rule of every "did you
// mean" of the CLI: every candidate at the smallest Levenshtein distance
// from the word, sorted by bytes, duplicates kept; none when half the
// word's length in bytes (rounded down) is smaller than that distance.
// Candidates too far to matter are passed over without a full comparison,
// so a long word costs time in its length, not in its length times theirs.
std::vector<std::string> Closest(const std::vector<std::string>& candidates, std::string_view word);

}  // namespace tarvix::editdistance
