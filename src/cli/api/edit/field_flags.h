// Flags bound straight to the scalar fields of a request message, named
// after the fields in kebab case, for commands that send a request as the
// flags fill it (the fetch request of edit commands).
#pragma once

#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::command {
class FlagSet;
}  // namespace tarvix::command

namespace tarvix::edit {

// "parent_id" → "parent-id".
std::string KebabName(const std::string& fieldName);

// One flag per singular scalar or enum field of message (which must outlive
// the flags), with the field's schema comment as usage. Fields of other
// kinds, and those whose flag name is in skipped, get no flag.
void AddFieldFlags(command::FlagSet& flags, google::protobuf::Message* message,
                   const std::vector<std::string>& skipped = {});

}  // namespace tarvix::edit
