// Applying one message onto another under a reset mask.
#pragma once

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::fieldmask {

// Patches data in place with patch: fields that patch sets win (scalars are
// overwritten, messages merged field by field, lists of messages merged
// element by element and cut to patch's length, maps of messages merged by
// key and cut to patch's keys, lists and maps of scalars replaced); fields
// the mask names (an entry or a wildcard) that patch leaves unset are
// cleared. OUTPUT_ONLY fields of data never change. Fields are matched by
// name, so patch may be of another type. The mask may be null (names
// nothing). After an error, fields handled before the failing one keep their
// new values.
Error PatchWithResetMask(google::protobuf::Message* data, const google::protobuf::Message& patch,
                         const mask::Mask* mask);

}  // namespace tarvix::fieldmask
