// Reading an input document into a request message: from the file of the
// global --file flag, from standard input when the positional input is "-",
// or from the positional input text itself.
#pragma once

#include <optional>
#include <string_view>

#include "base/errors/errors.h"
#include "cli/input/decode/input.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::io {
class Reader;
}  // namespace tarvix::io

namespace tarvix::input {

using inputdecode::Input;

// The document, or nullopt when neither --file nor an input text is given.
// Both given: "\"--file\" flag is set as well as argument. Unable to read 2
// inputs, please choose one". A standard input failure reads
// "read stdin: <cause>"; a file failure is the file system's error.
Result<std::optional<Input>> parseInput(io::Reader& stdinReader, std::string_view text);

// Decodes the document (if any) into the message; the message is left alone
// without one. Every error is bad input.
Error UnmarshalInput(io::Reader& stdinReader, std::string_view text, google::protobuf::Message* message);

// As UnmarshalInput, also returning the mask of every field path the
// document sets (null without a document), for update commands to reset.
Result<mask::MaskPtr> UnmarshalInputWithMask(io::Reader& stdinReader, std::string_view text,
                                             google::protobuf::Message* message);

// Decodes an input someone built into the message, with the mask of the
// paths the document sets ("parse field mask from <Source>: <cause>").
Result<mask::MaskPtr> UnmarshalWithMask(const Input& in, google::protobuf::Message* message);

}  // namespace tarvix::input
