// Request documents: a JSON or YAML text decoded into the request message by
// the schema's JSON mapping.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tarvix::inputdecode {

// The kind of a document: "json", "yaml", or empty for a blank one.
using InputType = std::string;
inline constexpr std::string_view kInputTypeJSON = "json";
inline constexpr std::string_view kInputTypeYAML = "yaml";

// Where a document came from, as error messages name it.
inline constexpr std::string_view kSourceFile = "file specified by --file";
inline constexpr std::string_view kSourceStdin = "stdin";
inline constexpr std::string_view kSourceArguments = "positional arguments";

// "json" when the data, trimmed of white space, starts with "{" or "[",
// "yaml" for any other non-blank data, "" for blank data.
InputType DetectInputType(std::string_view data);

struct Input {
  std::string Data;
  std::string Source;
  InputType Type;

  // Replaces the message's content with the document.
  // - json: decoded strictly by the JSON mapping (unknown fields are errors;
  //   names in JSON or schema form; enum values by name in any letter case,
  //   as help and the flags write them, or by number; durations also as the
  //   flags write them, "2h30m10s"); text that is not well-formed JSON is
  //   refused. Every refusal names its place, "line L, column C", and the
  //   path of a value it refuses, its keys as the document wrote them.
  //   Errors: "read protojson from <Source>: <cause>".
  // - yaml: the same mapping read from YAML, fields also by number.
  //   Errors: "read protoyaml from <Source>: <cause>".
  // - anything else: "unknown input type: <Type>" (so a blank document fails
  //   with "unknown input type: ").
  // A failure may leave the message partly filled.
  Error Unmarshal(google::protobuf::Message* message) const;

  // As Unmarshal, also returning the mask of every leaf path the document
  // sets, built from the same reading of it (DocumentMask): an update resets
  // exactly the fields the request was decoded from. The errors are those of
  // Unmarshal.
  Result<mask::MaskPtr> UnmarshalWithMask(google::protobuf::Message* message) const;

 private:
  Error unmarshal(google::protobuf::Message* message, mask::MaskPtr* mask) const;
};

// Sets one field of the message from a flag whose value is JSON (the
// generated commands use it for repeated message fields), leaving the other
// fields alone. fieldName is the field's JSON name ("networkInterfaces") or
// schema name; enum names in the value may be in any letter case. Errors are
// bad input: "read json from --<flag>: empty value" or
// "read protojson from --<flag>: <cause>", the cause's lines and columns
// those of the flag's text.
Error UnmarshalJSONFlag(google::protobuf::Message* message, std::string_view fieldName,
                        std::string_view flagName, std::string_view text);

}  // namespace tarvix::inputdecode
