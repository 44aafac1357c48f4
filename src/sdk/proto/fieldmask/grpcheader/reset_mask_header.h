// The reset-mask request header of update calls: the mask's text form under
// "X-ResetMask" in the call's outgoing gRPC metadata. The service resets the
// fields the mask names and the request leaves unset.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::grpcheader {

inline constexpr std::string_view kResetMaskHeader = "X-ResetMask";

// Outgoing request metadata of a call. gRPC names are case-insensitive and
// travel in lower case; several values may share a name and all travel.
using Metadata = std::multimap<std::string, std::string>;

// The one error value of a mask a header cannot carry: "a header value
// holds printable ASCII only". The text form writes the characters of keys
// past ASCII, and DEL, as they are, and gRPC sends no such header value.
// Callers find it with errors::Is.
Error ErrUnsendableMask();

// Nil when the mask's text form can travel under name; else, behind
// ErrUnsendableMask, the first path that cannot: "cannot send the path
// metadata.labels."ü☃" in the X-ResetMask header: ...". A mask whose text
// cannot be written fails with "failed to marshal mask: ...".
Error CheckSendable(std::string_view name, const mask::Mask& mask);

// The header pair for a mask: the lower-cased name and the mask's text form
// (empty for an empty mask, which is still sent). Fails with
// "failed to marshal mask: ...", or as CheckSendable.
Result<std::pair<std::string, std::string>> MaskHeader(std::string_view name, const mask::Mask& mask);

// The "x-resetmask" pair carrying the full-replacement mask of a request
// (every field it leaves empty, IMMUTABLE ones left out). Fails with
// "failed to get mask from message: ..." or "failed to marshal mask: ...".
Result<std::pair<std::string, std::string>> ResetMaskHeader(const google::protobuf::Message& request);

// True when md holds at least one value under name (any letter case; an
// empty value counts).
bool IsInMetadata(const Metadata& md, std::string_view name);

// Appends the mask's header under name; values already there stay. On error
// md is unchanged.
Error AddMaskToMetadata(Metadata& md, std::string_view name, const mask::Mask& mask);

// Appends the request's full-replacement mask under "X-ResetMask". On error
// md is unchanged.
Error AddMessageResetMaskToMetadata(Metadata& md, const google::protobuf::Message& request);

// As AddMessageResetMaskToMetadata, unless md already carries "X-ResetMask":
// a mask the caller chose is never replaced or doubled.
Error EnsureMessageResetMaskInMetadata(Metadata& md, const google::protobuf::Message& request);

}  // namespace tarvix::grpcheader
