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

struct SuggestOptions {
  // The shortest word taken for the beginning of a longer name. Two suits a
  // few values ("js" for json); among many flag names two letters begin
  // too many to tell.
  size_t minPrefix = 3;
  // The farthest a name may be; 0: a third of the word's length, so that
  // only a slip of a letter or two is taken for a typo.
  size_t maxDistance = 0;
};

// The names a mistyped word most likely meant, sorted, each once; none when
// nothing is close. In this order: the names equal to the word in other
// letter case; else the few (at most four) names the word begins, a name cut
// short; else the names nearest to it by edit distance, letter case aside
// and a swap of two neighbouring letters counting as one edit. Every "did
// you mean" of the CLI (commands, flags, flag values, formats, fields) picks
// its names here.
std::vector<std::string> Suggest(const std::vector<std::string>& candidates, std::string_view word,
                                 const SuggestOptions& options = {});

}  // namespace tarvix::editdistance
