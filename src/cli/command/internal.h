// Helpers shared by the framework's own files; not part of its interface.
#pragma once

#include <string>

namespace tarvix::command {

class Command;

// Stops the program: the command tree or a flag set is malformed, which is a
// programming error that no user input can cause.
[[noreturn]] void AbortMalformed(const std::string& message);

// "\n\nDid you mean this?\n\t<name>\n..." for an unknown word among c's
// children, or "" (also when c disables suggestions).
std::string DidYouMean(Command& c, const std::string& word);

}  // namespace tarvix::command
