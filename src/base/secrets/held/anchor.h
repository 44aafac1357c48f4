// A few bytes of a held value that every one of its forms (forms.h) holds
// as they stand, or read loosely: a text where none of them stands in any
// stream of the search holds no form of the value, so that many values can
// be searched for by these bytes alone, and their forms made only for a
// text that names them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarvix::secrets::internal {

// The length of an anchor.
inline constexpr size_t kAnchorBytes = 7;

// Where in value an anchor of kAnchorBytes begins, or none where value has
// no place that every form is sure to keep (a short value, or one of
// escapes and blanks all through).
std::optional<size_t> anchorIn(std::string_view value);

// Of a value of words (runs of letters and digits too short for an anchor,
// joined by white space or "-"), a window [begin, end) of kAnchorBytes
// letters and digits and what joins them that no escape of the value
// reaches, away from its ends. Every form keeps its letters, digits and
// "-" and writes its white space as it stands (its line breaks left out by
// the stream), its blanks as a form's "+", a no-break space as the one
// byte of Python's \xa0, or white space the loose reading reads: so the
// window's first kAnchorBytes bytes as the stream reads them, with "+" for
// blanks, with that byte for no-break spaces, or its bytes but its white
// space read loosely stand in every form.
struct SpacedAnchor {
  size_t begin;
  size_t end;
};
std::optional<SpacedAnchor> spacedAnchorIn(std::string_view value);

// The bytes that join words at value[i]: white space (a no-break space is
// two) or "-"; 0 for none.
size_t joinerAt(std::string_view value, size_t i);

}  // namespace tarvix::secrets::internal
