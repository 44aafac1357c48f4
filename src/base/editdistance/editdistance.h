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

// The candidates at the smallest edit distance from word, sorted; none when
// that distance exceeds half the word's length in bytes.
std::vector<std::string> Closest(const std::vector<std::string>& candidates, std::string_view word);

}  // namespace tarvix::editdistance
