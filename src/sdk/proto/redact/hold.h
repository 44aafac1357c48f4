// The secrets a message carries, held by the process's secrets registry:
// from then on every text the gate passes (standard error, the log file)
// shows them as "**HIDDEN**", whatever echoes them. The walk reads the
// schema's `sensitive` and `credentials` marks as Sanitize does, so a field
// newly marked in the schema is held without code of its own.
#pragma once

#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::redact {

// The values of the marked fields of message at any depth: nested
// messages, lists, map values, the set member of a oneof, the messages
// packed in an Any or in a google.rpc.Status's details. A marked field's
// value is taken whole: its text or bytes, an integer as its decimal text,
// for a map each entry's value (not the key that names it), and for a
// message every text, bytes and integer inside it.
std::vector<std::string> SecretValues(const google::protobuf::Message& message);

// Holds SecretValues(message), in one batch.
void Hold(const google::protobuf::Message& message);

}  // namespace tarvix::redact
