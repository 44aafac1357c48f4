// Writing a command's result to its output stream.
#pragma once

#include <string_view>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::command {
class Command;
}

namespace tarvix::output {

// Writes the text and one line break. A failed write (full disk, closed
// pipe) comes back as an InternalError: the result did not reach its reader.
Error WriterPrintln(io::Writer& w, std::string_view text);
// The same on the command's output stream (its own, an ancestor's, or
// standard output).
Error Println(command::Command& cmd, std::string_view text);

}  // namespace tarvix::output
