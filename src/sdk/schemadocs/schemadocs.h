// The schema's documentation comments at run time.
//
// The C++ descriptors that protoc generates carry no comments, yet command
// texts (help, descriptions) come from them. The build keeps a descriptor set
// with source info of every schema file; this looks an element up in it.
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
// not know or whose file is not in the embedded set. Safe to call from
// several threads; a file's comments are read on its first lookup.
Result<std::string> LeadingComment(std::string_view fullName);

}  // namespace tarvix::schemadocs
