// The reset mask drawn from a message: every field the message leaves empty,
// descending into the message fields it sets, so that an update under it
// replaces the whole resource. IMMUTABLE fields, and the unset members of an
// IMMUTABLE oneof, are left out so that such an update never asks to reset
// them.
#pragma once

#include <functional>
#include <vector>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::fieldmask {

struct MaskOptions {
  // Name IMMUTABLE fields like any other.
  bool immutables = false;
};
using MaskOption = std::function<void(MaskOptions&)>;

MaskOption WithImmutables();

// A null message gives a null mask and no error. Lists and maps of messages
// get a wildcard naming the fields that are empty in at least one element.
// Fails with "failed to collect modification mask: ..." when the message
// nests deeper than 1000 levels.
Result<mask::MaskPtr> ResetMaskFromMessage(const google::protobuf::Message* message,
                                           const std::vector<MaskOption>& options = {});

}  // namespace tarvix::fieldmask
