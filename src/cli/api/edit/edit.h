// The edit commands of a generated service: `edit [id]` (with the service's
// Get) and `edit-by-name` (with GetByName) read the resource, open it in the
// user's editor, show the diff of the saved document and send its metadata
// and spec with the service's Update, which replaces them whole.
#pragma once

#include <string>
#include <vector>

#include "cli/command/command.h"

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

// "A copy of your changes has been stored to %q" when the file at path
// still exists; returns err unchanged.
Error KeptCopy(command::Command& cmd, const Error& err, const std::string& path);

}  // namespace tarvix::edit
