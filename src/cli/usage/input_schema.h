// The JSON Schema (2020-12) of everything a command accepts as input, which
// `--schema` prints: the request schema that a generated command carries,
// or, for the other commands, one built from their positional arguments,
// pass-through arguments, standard input and flags.
#pragma once

#include <optional>
#include <string>

#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace tarvix::usage {

// What a hand-written command reads from standard input.
struct TextInput {
  bool Required = false;
  // JSON Schema keywords that further constrain the text read, as a JSON
  // object text ("" for none), e.g. R"({"minLength": 1})".
  std::string Schema;
  // Schema describes the text only in part.
  bool Partial = false;
};

// Declares a hand-written command's input: exactly exactArgs positional
// arguments (the command's argument rule is set accordingly) and what it
// reads from standard input. A negative count or a schema that is not a
// JSON object stops the program: both are the program's own data.
void SetCommandInput(command::Command& cmd, int exactArgs, std::optional<TextInput> stdinInput = std::nullopt);

// Writes the input schema of cmd to its standard output in formatKind
// ("yaml" or "json"; any other kind writes the command's help instead).
// Errors: "input schema disabled for <path>: <why>", "select an executable
// command under <path>", or the reading error of a stored schema; a failed
// write (full disk, closed pipe) is an InternalError, as any output's is.
Error WriteInputSchema(command::Command& cmd, const std::string& formatKind);

// The schema as sorted, compact JSON (what WriteInputSchema prints, before
// its layout).
Result<std::string> InputSchemaJSON(command::Command& cmd);

// True when a flag's pattern may be written into a schema: it means the
// same in the CLI's regular expressions and in JSON Schema's.
bool PortablePattern(const std::string& pattern);

}  // namespace tarvix::usage
