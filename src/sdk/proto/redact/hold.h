// The secrets a message carries, held by the process's secrets registry:
// from then on every text the gate passes (standard error, the log file)
// shows them as "**HIDDEN**", whatever echoes them. The walk reads the
// schema's `sensitive` and `credentials` marks as Sanitize does, so a field
// newly marked in the schema is held without code of its own.
#pragma once

#include <string>
#include <vector>

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::redact {

// Whether the value of a field is held: that of every field marked
// `sensitive` or `credentials`, except the key that names a secret store's
// payload entry. Records hide that key as they hide the entry's value, yet
// it is no secret: holding it ("password", "operation") would blank that
// word in every text, the service's and the CLI's own.
bool IsHeldField(const google::protobuf::FieldDescriptor& field);

// The values of the held fields of message at any depth: nested
// messages, lists, map values, the set member of a oneof, the messages
// packed in an Any or in a google.rpc.Status's details. A marked field's
// value is taken whole: its text or bytes, an integer as its decimal text,
// for a map each entry's value (not the key that names it), and for a
// message every text, bytes and integer inside it.
std::vector<std::string> SecretValues(const google::protobuf::Message& message);

// Holds SecretValues(message), in one batch.
void Hold(const google::protobuf::Message& message);

// Hold for a reply: its short values are held in every form while they
// come to no more than a document (SecretRegistry::kMaxFormBytes) together,
// else found as they stand, as a document is. A page of a listing brings
// thousands of texts (the instances' cloud-init), and the forms of them all
// would cost the run more memory and time at each page than the listing
// itself. A document among the values counts for nothing here: it is held
// as it stands and as its base64 whatever comes beside it, and takes no
// short value's forms away.
void HoldReply(const google::protobuf::Message& message);

}  // namespace tarvix::redact
