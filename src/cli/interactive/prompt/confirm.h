// Yes/no confirmations. They read whole lines, so they work the same on a
// terminal and on redirected input.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/interactive/prompt/streams.h"

namespace tarvix::interactive {

// Asks "<question> [Y/n]: " (or "[y/N]: " when the default is no), in bold
// with color, until the line read is empty (the default), y, yes, n or no in
// any case and with blanks around it; other lines print "Please choose one
// of: y, yes, n, no." and ask again. Input that ends before a whole line
// gives ErrEOF(); read and write failures are returned. With an error the
// answer is no. Reads only its own line: through the reader itself when it
// is a BufferedReader (so successive questions share its read-ahead), else a
// byte at a time. A line longer than kMaxAnswerBytes is a read failure
// (AnswerReadError) and is not read on.
Result<bool> readConfirmation(const std::shared_ptr<io::Reader>& in, io::Writer& out, std::string_view question,
                              bool defaultYes, bool color);

// readConfirmation on the streams.
Result<bool> Confirm(const Streams& s, std::string_view question, bool defaultYes);

// Confirm with a time limit; a limit of zero or less means none. The
// answer is read in a task of its own; the first of these ends the wait:
// the context ends ("command context is done: <cause>"), the limit passes
// ("confirmation timed out after 20s": the answer is no whatever the
// default), or the answer arrives. The input is then abandoned, so the
// reading task ends too.
Result<bool> ConfirmWithTimeout(const Context& ctx, const Streams& s, std::string_view question, bool defaultYes,
                                std::chrono::nanoseconds limit);

}  // namespace tarvix::interactive
