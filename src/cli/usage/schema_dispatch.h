// `--schema` on any command: the command stops before its hooks and its run
// function, and the entry point prints the command's input schema instead.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace tarvix::usage {

// Remembers the command without a run function for which the schema was
// asked through the help path.
struct SchemaDispatch {
  command::Command* group = nullptr;
};

// The error that stops a runnable command when the schema was asked for:
// "input schema requested" (found with errors::Is also when wrapped).
const Error& ErrInputSchemaRequested();

// A command that only shows help: no run function, or "help_only", or a
// generated group that goes away when empty.
bool IsHelpOnly(const command::Command& cmd);

// Wraps, over the whole tree, the argument validators of runnable commands
// and the help functions of the others, so that a command reached with
// --schema (as schemaRequested tells) stops without running. Installed
// after the tree passes, just before execution; groups that build their
// commands later get them wrapped when they do.
std::shared_ptr<SchemaDispatch> InstallSchemaDispatch(command::Command& root,
                                                      std::function<bool(command::Command*)> schemaRequested);

// True when the execution ended in a schema request: the dispatch's error,
// or success on the recorded group.
bool SchemaOutputRequested(const SchemaDispatch& dispatch, command::Command* executed, const Error& err);

// The output kind for the schema: the command's own --format when given
// ("yaml" for a value of the command's own format vocabulary), else the
// global --format's kind.
Result<std::string> SchemaFormat(command::Command& cmd);

}  // namespace tarvix::usage
