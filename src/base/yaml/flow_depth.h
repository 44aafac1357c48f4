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
// begins. What the scan cannot follow (a quote the text does not close) it
// leaves for the reader, which refuses it in its own words.
Error CheckFlowDepth(std::string_view text, int limit);

}  // namespace tarvix::yamldoc
