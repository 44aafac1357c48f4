// The texts that runs of base64 and of hex in a text stand for, read as
// texts of their own: an image-pull secret's data, a JWT's segments, a
// value encoded twice. What a run decodes to is searched as any text is
// (its escapes, the base64 inside it, every rule), a level deeper than the
// text around it. Only a run that decodes to text is read so: random
// characters (an ID, a hash, a signature) give bytes that are no UTF-8
// text within a few, and are let go there.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/secrets/readings/inside.h"

namespace tarvix::secrets::internal {

// What a run of the text decodes to: its bytes, each with the characters
// of the run that give its bits and no other byte's (none, for a byte whose
// bits all share a character with another's), so that what a value found
// in it hides are the characters that depend on the value alone; the last
// byte of a run decoded whole takes the rest of the run, its padding too.
using DecodedText = InnerText;

// Each run of base64 characters (standard or URL-safe, padded or not) and
// each run of hex digits in text that decodes to text of minBytes or more
// (its first bytes that are text, where more follow that are not). One scan
// of the text, 32 bytes a step where the processor can, finds the runs long
// enough; a run decodes from its first character, and from after each "/",
// "+", "-" or "_" of its first characters where that gives no text (the
// path or the name it is glued to).
// From `from` on only (the run it stands in whole), where the search's first
// scan tells no form stands before.
std::vector<DecodedText> decodedTexts(std::string_view text, size_t minBytes, size_t from = 0);

}  // namespace tarvix::secrets::internal
