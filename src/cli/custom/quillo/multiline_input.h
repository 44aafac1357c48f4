// One message typed over several lines, ended by the end of input (Ctrl+D
// on an empty line at a terminal).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "base/iobuf/buffered_reader.h"

namespace tarvix::cli::quillo {

// Longest line, its line end included: a longer one is refused once this
// much of it is read.
inline constexpr size_t kMaxLineBytes = 65536;
// Longest message, its lines joined: input that goes on line after line is
// refused here.
inline constexpr size_t kMaxMessageBytes = io::kDocumentSizeLimit;

// Paints text in a style; none leaves it plain.
using TextStyle = std::function<std::string(std::string_view)>;

// Prints the input prompt on out, then reads lines from in until the end of
// input and returns them joined with "\n" (line ends removed; no line gives
// the empty text). A line or message over its limit is an error. Each call
// reads afresh, so a terminal user can type one message after another.
Result<std::string> multilineInput(io::Writer& out, const TextStyle& style, io::BufferedReader& in);

// Why a message cannot be sent as it was read: the first line of it that is
// not UTF-8, with its number and its bytes quoted (\xNN); none when the whole
// message is UTF-8.
Error messageNotUTF8(std::string_view message);

}  // namespace tarvix::cli::quillo
