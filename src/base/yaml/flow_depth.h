// How deep the flow collections of a YAML text nest, measured before the
// YAML reader sees the text. The reader reads a flow collection ahead to its
// end before it hands out the collection's first node, keeping every token it
// has read, so a text of a few megabytes of "[" takes gigabytes before the
// reader's own depth guard speaks.
#pragma once

#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::yamldoc {

// Flow collections nested deeper than limit are refused at the bracket that
// opens the first one too many: "line 1, column 1011: the document nests too
// deeply". Brackets are found where the reader finds flow collections:
// outside comments and scalars, and in block context only where a node
// begins (right after a tag too, as in "!t[[", and right after a quoted
// scalar or a flow, as in "''[["). Where the scan cannot tell
// where a scalar ends it ends it early, so that brackets the reader may
// read are counted: a block scalar ends at its first line less indented
// than its text, and its text's brackets count. A quote the text does not
// close is passed alone, and what follows it scanned. A
// flow collection that begins a line (or follows "-" or "?") is refused at
// its bracket when it holds more than a million tokens: the reader keeps
// them all until its end ("line 2, column 3: the flow collection that
// starts here is too long to begin a line; ...").
Error CheckFlowDepth(std::string_view text, int limit);

}  // namespace tarvix::yamldoc
