#include "cli/generated/engine/validation_adapter.h"

namespace tarvix::engine::validation_adapter {

Error Validate(const google::protobuf::Message&) { return nullptr; }

}  // namespace tarvix::engine::validation_adapter
