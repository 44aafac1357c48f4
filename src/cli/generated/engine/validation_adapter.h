// The request validation that the assistant's validate-only mode runs.
// Stands in for the schema-rule validator until that one is linked here:
// it accepts every request. Replace the body of Validate with a call of the
// validator; nothing else in the engine changes.
#pragma once

#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::engine::validation_adapter {

// Nil when the request keeps every validation rule of the schema; else the
// broken rules. An error of kind Internal means the validator itself could
// not be made.
Error Validate(const google::protobuf::Message& request);

}  // namespace tarvix::engine::validation_adapter
