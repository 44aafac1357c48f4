// The values of the global flags, bound once at start-up and read directly by
// configuration, output, prompts, the SDK options and the commands.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/command/command.h"

namespace tarvix::cli {

class OutputFormat;

struct GlobalFlagValues {
  bool Debug = false;
  bool NoCheckUpdate = false;
  bool NoProgress = false;
  bool Insecure = false;
  bool NoBrowser = false;
  std::string ImpersonateServiceAccountID;
  std::chrono::nanoseconds Timeout = std::chrono::seconds(60);
  std::chrono::nanoseconds AuthTimeout = std::chrono::minutes(15);
  std::chrono::nanoseconds PerRetryTimeout = std::chrono::seconds(20);
  uint64_t Retries = 3;
  std::string ConfigPath;
  std::string Profile;
  std::string File;
  bool Color = false;
  // The one output format instance every printer reads.
  std::shared_ptr<OutputFormat> Format;
};

// The process-wide block.
GlobalFlagValues& GlobalFlags();

// Set (never cleared) for runs that must not write a log file: help,
// completion and schema output.
std::atomic<bool>& NoLogFile();

// Defines the global flags on the root, in order, binds them to GlobalFlags()
// and registers their value completions.
void BindFlags(command::Command& root);

// The command annotation, "true", of a hand-written command that makes
// something from its flags alone: a resource, a key, a profile, a credential
// entry or a program file. It reads no input file, so one given with --file
// would be dropped while what it made is reported made: the flag is refused
// there before anything runs, and nothing offers it. Every other hand-written
// command takes --file and runs as without it.
inline constexpr const char* kMadeFromFlags = "tarvix_made_from_flags";
inline void MarkMadeFromFlags(command::Command& cmd) { cmd.annotations[kMadeFromFlags] = "true"; }

// The default of --color: standard error is a terminal and TERM is not "dumb".
bool DefaultColor();

// Whether warnings and errors are coloured: --color, unless NO_COLOR is set
// to a non-empty value.
bool ColorEnabled();

}  // namespace tarvix::cli
