// The edit commands of a generated service: `edit [id]` (with the service's
// Get) and `edit-by-name` (with GetByName) read the resource, open it in the
// user's editor, show the diff of the saved document and send its metadata
// and spec with the service's Update, which replaces them whole.
#pragma once

#include <string>
#include <vector>

#include "cli/command/command.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::cli {
class OutputFormat;
}  // namespace tarvix::cli
namespace tarvix::schemadocs {
struct ServiceShape;
}  // namespace tarvix::schemadocs

namespace tarvix::edit {

// The command, or null when the service lacks the read method (Get or
// GetByName) or an Update that returns an operation or a response message.
// The read request's flags named in skipped are left out, as on the read
// method's own command. Decided from the service's shape alone; the
// descriptors and the flags are built when the command is first used.
command::CommandPtr NewEditCommand(const schemadocs::ServiceShape& service, bool byName,
                                   const std::vector<std::string>& skipped = {});

// The document the editor opens: the resource in the format, with its unset
// fields shown, and without the secrets the service reports (output-only
// ones, or under an output-only field): the document is a file on disk, and
// they are never sent back. The JSON and YAML forms leave such a field out
// by name where the type has it nowhere else; the other forms, and a field
// the user may also set elsewhere, show it cleared. Secrets the user sets
// stay, so that the complete update carries them back. Failures are
// InternalErrors.
Result<std::string> Document(const google::protobuf::Message& resource, const cli::OutputFormat& format);

// "A copy of your changes has been stored to %q" when the file at path
// still exists; returns err unchanged.
Error KeptCopy(command::Command& cmd, const Error& err, const std::string& path);

}  // namespace tarvix::edit
