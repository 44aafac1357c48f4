// Writing a command's result to its output stream.
#pragma once

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::command {
class Command;
}

namespace tarvix::output {

// Writes the text and one line break; on a terminal its control characters
// are escaped, since results carry text from the server. A failed write
// (full disk, closed pipe) comes back as an InternalError: the result did
// not reach its reader.
Error WriterPrintln(io::Writer& w, std::string_view text);
// The same for text the CLI styled itself (colours, emphasis), whose parts
// from a server were cleaned before styling: written as it is.
Error WriterPrintlnStyled(io::Writer& w, std::string_view text);
// The same on the command's output stream (its own, an ancestor's, or
// standard output).
Error Println(command::Command& cmd, std::string_view text);

// Writes text to the command's output stream; a failed write is dropped.
void PrintText(command::Command& cmd, std::string_view text);

// Formatted write to the command's output stream, best effort.
template <class... A>
void Printf(command::Command& cmd, fmt::format_string<A...> format, A&&... args) {
  PrintText(cmd, fmt::format(format, std::forward<A>(args)...));
}

}  // namespace tarvix::output
