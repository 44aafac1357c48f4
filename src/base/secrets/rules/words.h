// Short values the user sent in a field marked secret (a password such as
// "hunter2", a PIN), too short for the forms: any form of so few bytes
// stands inside ordinary words. Each is held as it stands and as a JSON
// writer quotes it, and found where it stands as a whole word: no letter,
// digit or "_" beside it (see wordBeside), so that "admin1" is hidden in
// "user admin1 not found" and stays in "admin12" and "superadmin1".
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/secrets/secret_registry.h"

namespace tarvix::secrets {

// Grown as the values held by their ends are (ends.h).
struct HeldForms::Words {
  void Add(std::string_view value);
  // Adds to runs the held words that text holds whole.
  void Find(std::string_view text, SecretRuns& runs) const;
  // The longest form held.
  size_t Longest() const { return lengths_.empty() ? 0 : lengths_.front(); }

 private:
  std::deque<std::string> forms_;
  std::unordered_set<std::string_view> held_;
  // The lengths of the forms, longest first, and the bytes they begin with.
  std::vector<size_t> lengths_;
  std::array<bool, 256> firsts_{};
};

namespace internal {

// Whether a word's character stands just before text[at] (before) or at it
// (after): a letter, a digit or "_", in ASCII or beyond it, also written as
// an escape ("\u0041", "\x41", "%41"). An escape of any other character
// ("\n" or "\t" of a JSON text, "%20" of a URL, "\u00a0") is none, so that
// a word an echo escaped the white space around is whole.
bool wordBeside(std::string_view text, size_t at, bool before);

}  // namespace internal

}  // namespace tarvix::secrets
