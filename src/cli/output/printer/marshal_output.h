// A command's result as text in the output kind of --format: messages by the
// message encoders (or as tables), plain values (a list of IDs, a small
// record) by their JSON, YAML or default text form.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/errors/errors.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf
namespace tarvix::cli {
class OutputFormat;
}  // namespace tarvix::cli
namespace tarvix::jsonpath {
class Template;
}  // namespace tarvix::jsonpath

namespace tarvix::output {

// The value of --format; before the flags are bound, the default (yaml).
const cli::OutputFormat& GlobalFormat();

// The message in the global format. emitUnpopulated makes the JSON and YAML
// forms show unset fields too (edit commands use it). Every failure is an
// InternalError.
Result<std::string> MarshalOutput(const google::protobuf::Message& message, bool emitUnpopulated);
// A plain value in the global format. Failures are InternalErrors, except a
// failing JSONPath template, whose error comes back as it is.
Result<std::string> MarshalOutput(const nlohmann::json& value, bool emitUnpopulated);

// The same with a given format instead of the global one.
Result<std::string> MarshalOutput(const google::protobuf::Message& message, bool emitUnpopulated,
                                  const cli::OutputFormat& format);
Result<std::string> MarshalOutput(const nlohmann::json& value, bool emitUnpopulated, const cli::OutputFormat& format);
// A plain value whose object keys keep the order they were inserted in.
Result<std::string> MarshalOutput(const nlohmann::ordered_json& value, bool emitUnpopulated,
                                  const cli::OutputFormat& format);

// The message rules without the InternalError wrapping.
Result<std::string> marshalProtoMessage(const google::protobuf::Message& message, bool emitUnpopulated,
                                        const cli::OutputFormat& format);

// Runs the template on the value; no template gives the empty text. A
// failing template is "failed to execute jsonpath: <cause>".
Result<std::string> marshalJSONPath(const nlohmann::json& value, const jsonpath::Template* tmpl);

}  // namespace tarvix::output
