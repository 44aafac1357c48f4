// The mask of every leaf path of a request document, as the request reader
// parsed it: the paths an update resets. Built from the same parsed document
// as the request, so that what the request sets and what the mask names come
// from one reading, with one rule for aliases and merge keys.
#pragma once

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::inputdecode {

struct DocNode;

// Mappings add their keys and sequences their decimal indexes; scalars,
// nulls and empty sequence items are leaves; an empty mapping or sequence
// under a key adds nothing. A mapping with a key that is no text (a plain
// null, boolean or number, or a key that is no scalar) is a leaf as a whole.
Result<mask::MaskPtr> DocumentMask(const DocNode& document);

}  // namespace tarvix::inputdecode
