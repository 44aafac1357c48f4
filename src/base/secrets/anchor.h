// A few bytes of a held value that every one of its forms (forms.h) holds
// as they stand: a text where none of them stands in any stream of the
// search holds no form of the value, so that many values can be searched
// for by these bytes alone, and their forms made only for a text that
// names them.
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

}  // namespace tarvix::secrets::internal
