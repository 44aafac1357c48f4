// Masks of data documents: the mask of every leaf path of a JSON or YAML
// document, telling which fields an input document sets. Objects add their
// keys, lists their decimal indexes; scalars, nulls and empty list elements
// are leaves; an empty object or list under a key adds nothing.
#pragma once

#include <string_view>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::mask {

Result<MaskPtr> ParseJSON(std::string_view data);
// Reads the first document of the stream.
Result<MaskPtr> ParseYAML(std::string_view data);

}  // namespace tarvix::mask
