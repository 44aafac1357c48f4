// Edit distance between words, for "did you mean" suggestions.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvix::editdistance {

// The Levenshtein distance between a and b counted in Unicode code points:
// each insertion, deletion and substitution costs 1. Invalid UTF-8 bytes
// count as U+FFFD each.
size_t Levenshtein(std::string_view a, std::string_view b);

}  // namespace tarvix::editdistance
