// How the readers of documents name a place, and a key given twice in one
// mapping: by the path to it and the places of both, whatever the
// document's kind. A reader that took one of the two would act on a value
// its author may not have meant, and another program reading the same file
// may take the other.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::text {

// A 1-based line and column; line 0 when unknown.
struct Place {
  int line = 0;
  int column = 0;
};

// "line 2, column 7": a place as every reader's messages name it.
std::string LineColumn(Place place);

// "line 2, column 7: what"; what alone at no place (line 0).
Error FaultAt(Place place, std::string_view what);

// Appends the step of a mapping's key to path: ".key", or the key alone at
// the start, for a key of letters, digits, "_" and "-" that starts with a
// letter or "_"; ["key"] (quoted) for any other.
void AppendKeyStep(std::string& path, std::string_view key);

// Appends the step of a sequence's item: "[index]".
void AppendIndexStep(std::string& path, size_t index);

// "field <path>: given twice (first at line 2, column 3) at line 5, column
// 3"; without "field <path>: " for an empty path, and without the second
// place when it is unknown.
Error GivenTwice(std::string_view path, Place first, Place again);

}  // namespace tarvix::text
