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
// between blanks), a window [begin, end) of kAnchorBytes letters and digits
// and the blanks between them that no escape of the value reaches, away
// from its ends. Every form keeps its letters and digits and writes its
// blanks as they stand, as a form's "+" or as white space the loose reading
// reads: so one of the window's first kAnchorBytes bytes, those with "+"
// for blanks, and its letters and digits read loosely stands in every form.
struct SpacedAnchor {
  size_t begin;
  size_t end;
};
std::optional<SpacedAnchor> spacedAnchorIn(std::string_view value);

}  // namespace tarvix::secrets::internal
