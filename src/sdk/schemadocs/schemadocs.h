// The schema's documentation comments at run time.
//
// The C++ descriptors that protoc generates carry no comments, yet command
// texts (help, descriptions) come from them. The build indexes the leading
// comments of every schema file by full name; this looks an element up in
// that index (a hash lookup, nothing decoded at run time).
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::schemadocs {

// The leading comment of the schema element with this full name: a message,
// field, extension, oneof, enum, enum value, service or method, as the
// process-wide generated pool names it ("tarvix.common.v1.Operation",
// "tarvix.common.v1.Operation.resource_id",
// "tarvix.common.v1.ServiceError.CALL",
// "tarvix.common.v1.OperationService.Get"). Each comment line loses the one
// blank that follows "//" and the text has no final line break; an element
// without a comment gives the empty text. Fails for a name that the pool does
// not know. Safe to call from several threads.
Result<std::string> LeadingComment(std::string_view fullName);

// The leading comment as LeadingComment gives it, for a caller that knows
// the element exists (it holds the element's descriptor) or treats an
// unknown one as uncommented: a name outside the index gives the empty text
// without the pool look-ups that LeadingComment makes to tell the two apart.
std::string KnownElementComment(std::string_view fullName);
// The same text read in place: it lives as long as the program.
std::string_view KnownElementCommentView(std::string_view fullName);

}  // namespace tarvix::schemadocs
