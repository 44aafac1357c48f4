// The JSON form of an input structure, for documents that embed it, and the
// text form that generated commands carry.
#pragma once

#include <string>

#include "cli/usage/json_sample.h"

namespace tarvix::usage {

class StructuredWriter;

// The entry as a document of its own or a member's value: keys "name",
// "is_list", "type", "tags", "comments", "oneofs", "children" (in key
// order) and "enum_values", in that order; empty ones left out.
void WriteEntry(const Entry& entry, StructuredWriter& w);

// The text that UnmarshalEntry reads, written as the JSON library writes
// the same document: keys in WriteEntry's order, except that a map's
// "children" and an enum's "enum_values" stand even when empty; <, > and &
// escaped; a broken UTF-8 sequence replaced as the library replaces it.
// indent: blanks a level, compact when negative. label: with the entry's
// own name, tags and comments (those of the entries below it always stand).
std::string EntryText(const Entry& entry, int indent, bool label = true);

}  // namespace tarvix::usage
