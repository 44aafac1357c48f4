// Cutting a message down to the fields a select mask selects.
#pragma once

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::fieldmask {

// Clears, in place, every field the mask does not select, recursing into
// messages, lists (keys are decimal indexes) and maps (keys are the map keys'
// text). A field is selected through its own name, the wildcard or its
// oneof's name; a null or empty (sub-)mask keeps everything below it. List
// elements that are not selected are removed when reduceLists is true, else
// replaced by empty elements so that the list keeps its length. Stops at the
// first error, leaving the message partly filtered.
Error FilterWithSelectMaskAndReduceLists(google::protobuf::Message* message, const mask::Mask* mask,
                                         bool reduceLists);

// The same on a copy of source made in out (a message of its type): the
// result and the error are those of copying source and filtering the copy,
// but the fields the mask leaves out at the top are not copied first, which
// spares most of a large message when the mask selects a small part.
Error FilteredCopyWithSelectMaskAndReduceLists(const google::protobuf::Message& source, const mask::Mask* mask,
                                               bool reduceLists, google::protobuf::Message* out);

}  // namespace tarvix::fieldmask
