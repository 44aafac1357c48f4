// Where the YAML readers place what they refuse, and the one wording of a
// refusal: "line 2, column 7: <what>". Lines and columns count from 1, a
// column counts the characters before it on its line, and lines break
// where libyaml breaks them: the place PyYAML prints, and a user's editor
// shows.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/errors/errors.h"
#include "base/text/key_path.h"

namespace tarvix::yamldoc {

// A place in a document; line 0 for none.
using Place = text::Place;

// "line 2, column 7: what"; what alone without a place.
using text::FaultAt;

// How a reader counts places: as libyaml does, or as the JSON reader does,
// whose columns count bytes and whose lines break at line feeds alone.
enum class Counting { kYAML, kJSON };

// The place of the byte at offset of UTF-8 text (its end at most), as
// libyaml counts: lines break at a line feed, a carriage return (one before
// a line feed is one break with it), U+0085, U+2028 and U+2029; a byte
// order mark at the start of the text takes no column.
Place PlaceAt(std::string_view text, size_t offset, Counting counting = Counting::kYAML);

}  // namespace tarvix::yamldoc
