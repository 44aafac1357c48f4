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
// payload entry and the literal value of an AI workload's environment
// variable (its secrets come from stored secrets). Records hide those as
// they hide the marked values, yet they are no secrets: holding one
// ("password", "production") would blank that word in every text, the
// service's and the CLI's own.
bool IsHeldField(const google::protobuf::FieldDescriptor& field);

// The values of the held fields of message at any depth: nested
// messages, lists, map values, the set member of a oneof, the messages
// packed in an Any or in a google.rpc.Status's details. A marked field's
// value is taken whole: its text or bytes, an integer as its decimal text,
// for a map each entry's value (not the key that names it), and for a
// message every text, bytes and integer inside it.
std::vector<std::string> SecretValues(const google::protobuf::Message& message);

// Holds SecretValues(message), in one batch, for a reply (and a request,
// through HoldSent): every value up to SecretRegistry::kMaxFormBytes is found in every
// form, whatever comes beside it, and a document as it stands and as its
// base64. A page of a listing brings thousands of texts (the instances'
// cloud-init), a secret version's payload thousands of values, whose forms
// would cost the run many times their size in memory and time: where the
// short values come to more than a document together they are held as a
// batch (SecretRegistry::AddMany), which finds them in the same forms for
// the cost of a few bytes of each.
void Hold(const google::protobuf::Message& message);

// The same for a request, whose values the user sent (its flags, its
// document): a short one, too short for the forms (a password, a PIN), is
// held too, as a whole word (SecretRegistry::AddSent).
void HoldSent(const google::protobuf::Message& message);

}  // namespace tarvix::redact
