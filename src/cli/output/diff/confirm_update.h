// Showing what an update would change in a resource, as a coloured unified
// diff of its rendering before and after, and asking whether to go on.
#pragma once

#include <string>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::command {
class Command;
}  // namespace tarvix::command

namespace tarvix::diff {

// The lines of the update diff between current and current patched with
// request: both copies lose their output-only fields, the patch applies the
// reset mask the context's outgoing metadata carries (else the one request
// implies; the caller's context is not changed), and both are rendered in
// the global output format. What is shown is redacted (sensitive values read
// "**HIDDEN**" on both sides); an update that changes hidden values alone
// gives the single line "Only hidden values change.". Empty only when the
// real values are the same. Failures are InternalErrors.
Result<std::vector<std::string>> UpdateDiffLines(const Context& ctx, const google::protobuf::Message& current,
                                                 const google::protobuf::Message& request, bool emitUnpopulated);

// The diff printed on the command's output stream: the title in bright cyan
// bold, added lines green, removed lines red, range lines bright yellow
// (plain text when color is false). lines keep their line ends.
void PrintUpdateDiff(command::Command& cmd, const std::vector<std::string>& lines, bool color);

// Shows the update diff and asks "Do you want to perform this update?" on
// the command's streams. Nothing when the user agrees; "nothing to update"
// (an InvalidArgumentError) for an empty diff; "update cancelled" (a
// CancelledByUserError) for a refusal or when no answer can be read.
// Colour follows --color.
Error ConfirmUpdate(const Context& ctx, command::Command& cmd, const google::protobuf::Message& current,
                    const google::protobuf::Message& request, bool defaultYes, bool emitUnpopulated);

}  // namespace tarvix::diff
